/*
 * Builds a chain of two motorised hinges when the machine is assembled, then runs it until
 * something it depends on is lost. Control messages only store a target speed in a motor state.
 * The update hands both states to the hinges on each tick, and also watches the two parts and the
 * supporting block. Nothing runs until assembly has finished.
 */
#include "machine/for_axis.h"

#include "machine/assembly.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigid_body.h"

namespace gy {

namespace {

// Searches depth first and returns the first match, or null. The object itself is not tested.
SceneObject* find_below(SceneObject& o, std::string_view name) {
  for (auto& c : o.children()) {
    if (c->name == name) return c.get();
    if (SceneObject* f = find_below(*c, name)) return f;
  }
  return nullptr;
}

// Takes a moving part out of the tree with a light body of its own, turned as the block is.
void free_part(SceneObject& part, const SceneObject& block) {
  part.set_parent(nullptr, true);
  part.set_rotation(block.rotation());
  auto* body = part.add<RigidBody>();
  body->interpolate = true;
  body->mass = 0.1f;
}

}  // namespace

void for_axis::handlers(Handlers<for_axis>& h) {
  h.on(msg::Assemble, &for_axis::NewParent);
  h.on(msg::Forward, &for_axis::go);
  h.on(msg::Backward, &for_axis::go_back);
  h.on(msg::Left, &for_axis::turnleft);
  h.on(msg::Right, &for_axis::turnright);
}

void for_axis::fields(FieldVisitor& f) {
  f("fx_body_axies", fx_body_axies);
  f("fy_body_axies", fy_body_axies);
  f("use_limits", use_limits);
  f("min_limit", min_limit);
  f("max_limit", max_limit);
}

void for_axis::on_create() { root_transform = scene().find_with_tag(tag::Machine); }

HingeJoint* for_axis::fx_hinge() const { return hinge_of(fx_body); }
HingeJoint* for_axis::fy_hinge() const { return hinge_of(fy_body); }

void for_axis::NewParent() {
  SceneObject& self = obj();
  SceneObject* fx = find_below(self, part::FirstAxis);
  SceneObject* fy = find_below(self, part::SecondAxis);
  if (!fx || !fy) return;  // a template fault: nothing to assemble
  // Read before the block moves under the machine's root, since afterwards parent() would no
  // longer give the block it stood on, whose loss update() watches for.
  real_parent = self.parent();
  RigidBody* base = top_body(self);
  root_body = base ? base->object() : nullptr;
  if (root_transform) self.set_parent(root_transform.get(), true);
  if (SceneObject* cube = find_child(self, part::Cube); cube && root_body) cube->set_parent(root_body.get(), true);
  free_part(*fx, self);
  free_part(*fy, self);
  fx_body = fx;
  fy_body = fy;
  // Listed before the broadcast, because a block mounted here may move its own pieces out of this
  // subtree on Assemble, as this method does.
  const std::vector<Collider*> carried = colliders_below(*fy);
  fy->broadcast(msg::Assemble);
  clear_of_housing(self, carried);
  fx_motor = fy_motor = {0, kForce};
  limit(*add_hinge(*fx, *this, fx_body_axies, fx_motor));
  limit(*add_hinge(*fy, fx, fy_body_axies, fy_motor));
  fy->send(msg::BodyReady);
  // Set last: update() would take parts not yet assigned for lost ones and remove the block.
  game = true;
}

void for_axis::update(float) {
  if (!game) return;
  apply_motor(fx_hinge(), fx_motor);
  apply_motor(fy_hinge(), fy_motor);
  // Losing either part is losing the block; losing the block it stood on drops both hinges and
  // leaves both parts as debris.
  const bool parts = fx_body && fx_body->get<RigidBody>() && fy_body && fy_body->get<RigidBody>();
  if (parts && real_parent) return;
  if (!real_parent) {
    log_line(*this, "Detroy real parent");
    if (HingeJoint* h = fx_hinge()) fx_body->remove_component(h);
    if (HingeJoint* h = fy_hinge()) fy_body->remove_component(h);
  }
  scene().remove(object());
}

// The last message wins: go(true) gives 50, go_back(true) then gives -50, and releasing either one
// sets 0.
void for_axis::go(bool on) { fx_motor.target = on ? kSpeed : 0; }
void for_axis::go_back(bool on) { fx_motor.target = on ? -kSpeed : 0; }
void for_axis::turnleft(bool on) { fy_motor.target = on ? -kSpeed : 0; }
void for_axis::turnright(bool on) { fy_motor.target = on ? kSpeed : 0; }

}  // namespace gy
