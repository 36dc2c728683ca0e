/*
 * Turns the drive messages into a motor target for one hinge. Assembly detaches the moving part,
 * sets its mass and spin limit and hinges it on; after that the controls only write `motor`, which
 * the frame tick passes on together with the part.
 */
#include "machine/rul_vis.h"

#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void rul_vis::handlers(Handlers<rul_vis>& h) {
  h.on(msg::Assemble, &rul_vis::NewParent);
  h.on(msg::Forward, &rul_vis::go);
  h.on(msg::Backward, &rul_vis::go_back);
}

void rul_vis::fields(FieldVisitor& f) {
  f("force", force);
  f("speed", speed);
  f("ang_speed", ang_speed);
  f("axies", axies);
  f("use_limits", use_limits);
  f("min_limit", min_limit);
  f("max_limit", max_limit);
}

void rul_vis::on_create() {
  motor = {0, force};
  root_transform = scene().find_with_tag(tag::Machine);
}

HingeJoint* rul_vis::hinge() const { return hinge_of(owheel); }

void rul_vis::NewParent() {
  SceneObject& self = obj();
  if (!find_child(self, part::MovingPart)) return;  // a template fault: nothing to assemble
  SceneObject* cube = find_child(self, part::Cube);
  SceneObject* part = detach_moving_part(self, *this);
  if (cube && root_body) cube->set_parent(root_body.get(), true);
  // `axies` is in the part's frame, so the part must match the block's rotation before the hinge
  // is added.
  part->set_rotation(self.rotation());
  owheel = part;
  RigidBody* body = part->get<RigidBody>();
  body->max_angular_velocity = ang_speed;
  body->mass = 0.1f;  // before the blocks on it add their shares
  const std::vector<Collider*> carried = colliders_below(*part);
  part->broadcast(msg::Assemble);
  clear_of_housing(self, carried);
  // Drops any target set before assembly.
  motor = {0, force};
  limit(*add_hinge(*part, *this, axies, motor));
  part->send(msg::BodyReady);
  game = true;
}

void rul_vis::update(float) { hinge_block_tick(*this, *this, owheel, motor); }

// Only the target changes. The motor keeps its force, so with `speed` 50 a press asks for -50 and
// a release brakes toward 0 instead of rolling free.
void rul_vis::go(bool on) { motor.target = on ? -speed : 0; }

void rul_vis::go_back(bool on) { motor.target = on ? speed : 0; }

}  // namespace gy
