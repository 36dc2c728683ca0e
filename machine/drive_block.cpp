/*
 * Takes a block from a machine's tree into play and back out. detach_moving_part records in
 * DriveBlockState what the block stood on and gives the part its own body; add_hinge then ties
 * that part to the recorded body. From then on hinge_block_tick pushes the motor values and lets
 * lost_support compare the present tree with the recorded one. The state must therefore be filled
 * before `game` is set.
 */
#include "machine/drive_block.h"

#include "machine/assembly.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"

namespace gy {

SceneObject* find_child(SceneObject& o, std::string_view name) {
  for (auto& c : o.children())
    if (c->name == name) return c.get();
  return nullptr;
}

void log_line(const Component& c, const std::string& line) {
  if (Services* s = c.scene().services()) s->log(line);
}

// A unit vector has a component of at least 0.577, so one test matches; only a shorter vector,
// such as zero, keeps the old facing. For example (0.6, 0, 0.8) first gives "right", then "fwd".
void detect_facing(Vec3 d, std::string& facing, bool need_invert) {
  if (d.x <= -0.5f) facing = "left";
  if (d.x >= 0.5f) facing = need_invert ? "left" : "right";
  if (d.z >= 0.5f) facing = "fwd";
  if (d.z <= -0.5f) facing = need_invert ? "fwd" : "back";
  if (d.y >= 0.5f) facing = "up";
  if (d.y <= -0.5f) facing = need_invert ? "up" : "down";
}

SceneObject* detach_moving_part(SceneObject& block, DriveBlockState& s) {
  SceneObject* part = find_child(block, part::MovingPart);
  if (!part) return nullptr;
  // Parent and body are read before set_parent below changes the block's place in the tree. A
  // block without a part has already returned, leaving `s` untouched.
  s.real_parent = block.parent();
  RigidBody* base = top_body(block);
  s.root_body = base ? base->object() : nullptr;
  if (s.root_transform) block.set_parent(s.root_transform.get(), true);
  part->set_parent(nullptr, true);
  auto* body = part->add<RigidBody>();
  body->interpolate = true;
  return part;
}

std::vector<Collider*> colliders_below(SceneObject& o) {
  std::vector<Collider*> out;
  for (SceneObject* s : scene_index(o))
    for (auto& c : s->components())
      if (auto* col = dynamic_cast<Collider*>(c.get())) out.push_back(col);
  return out;
}

void clear_of_housing(SceneObject& block, const std::vector<Collider*>& carried) {
  PhysicsWorld* world = block.scene() ? PhysicsWorld::of(*block.scene()) : nullptr;
  if (!world) return;
  // Only colliders on the block's own object count as housing, so those on its children still
  // touch the carried parts.
  for (auto& c : block.components())
    if (auto* housing = dynamic_cast<Collider*>(c.get()))
      for (Collider* other : carried) world->ignore_collision(housing, other);
}

HingeJoint* add_hinge(SceneObject& part, const DriveBlockState& s, Vec3 axis, HingeMotorState motor) {
  return add_hinge(part, s.root_body.get(), axis, motor);
}

HingeJoint* add_hinge(SceneObject& part, SceneObject* to, Vec3 axis, HingeMotorState motor) {
  auto* h = part.add<HingeJoint>();
  h->connected_body = to;
  h->anchor = Vec3(0);
  h->axis = axis;
  h->use_motor = true;
  h->motor = {motor.target, motor.force};
  return h;
}

void HingeLimits::limit(HingeJoint& h) const {
  h.use_limits = use_limits;
  h.limits = {min_limit, max_limit};
}

void apply_motor(HingeJoint* h, const HingeMotorState& m) {
  if (!h) return;
  h->use_motor = true;
  h->motor.target_velocity = m.target;
  h->motor.force = m.force;
}

HingeJoint* hinge_of(const ObjRef& moving) { return moving ? moving->get<HingeJoint>() : nullptr; }

void hinge_block_tick(Component& c, DriveBlockState& s, const ObjRef& moving, const HingeMotorState& m) {
  // Before assembly `moving` may still be empty, which lost_support would take as a lost part and
  // remove the block.
  if (!s.game) return;
  HingeJoint* h = hinge_of(moving);
  apply_motor(h, m);
  lost_support(c, s, moving, h);
}

bool lost_support(Component& c, DriveBlockState& s, const ObjRef& moving, Joint* joint) {
  // Tested first because the branches below dereference `moving`.
  if (!moving || !moving->get<RigidBody>()) {
    c.scene().remove(c.object());
    return true;
  }
  if (!s.real_parent) {
    log_line(c, "Detroy real parent");
    if (joint) moving->remove_component(joint);
    c.scene().remove(c.object());
    return true;
  }
  // Knocked off in a crash, or standing on a block that was: the block no longer holds its part
  // to the machine, which would drag a wheel about on nothing. The part falls free.
  const RigidBody* under = top_body(*s.real_parent);
  const bool block_left = s.root_transform && c.object()->top() != s.root_transform->top();
  // A changed top body means the support broke away, even if the block it stood on still exists.
  if (block_left || !under || under->object() != s.root_body.get()) {
    // The joint goes but the rigid body stays, so the part keeps moving on its own.
    if (joint) moving->remove_component(joint);
    c.scene().remove(c.object());
    return true;
  }
  return false;
}

}  // namespace gy
