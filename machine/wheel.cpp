#include "machine/wheel.h"

#include "machine/assembly.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void wheel::handlers(Handlers<wheel>& h) {
  h.on(msg::Assemble, &wheel::NewParent);
  h.on(msg::Forward, &wheel::go);
  h.on(msg::Backward, &wheel::go_back);
}

void wheel::fields(FieldVisitor& f) {
  f("axis", axis);
  f("body_mass", body_mass);
  f("speed", speed);
  f("direct", direct);
  f("face_axis", face_axis);
}

void wheel::on_create() { root_transform = scene().find_with_tag(tag::Machine); }

void wheel::detect_facing() {
  const Vec3 d = obj().transform_direction(face_axis);
  if (d.x > 0.1f) direct = "left";
  if (d.x < -0.1f) direct = "fwd";
  if (d.z > 0.1f) direct = "fwd";
  if (d.z < -0.1f) direct = "left";
}

HingeJoint* wheel::hinge() const { return hinge_of(owheel); }

void wheel::NewParent() {
  SceneObject& self = obj();
  if (!find_child(self, part::MovingPart)) return;  // a template fault: nothing to assemble
  detect_facing();
  SceneObject* part = detach_moving_part(self, *this);
  RigidBody* body = part->get<RigidBody>();
  body->is_kinematic = true;  // still while the hinge is set up
  body->mass = body_mass;
  owheel = part;
  part->broadcast(msg::Assemble);
  motor = {0, 0};
  add_hinge(*part, *this, axis, motor)->enable_collision = true;
  part->send(msg::BodyReady);
  body->is_kinematic = false;
  body->wake_up();
  game = true;
}

void wheel::update(float) { hinge_block_tick(*this, *this, owheel, motor); }

void wheel::go(bool on) {
  if (!on) {
    motor = {0, 0};  // an undriven wheel rolls freely
    return;
  }
  motor = {direct == "fwd" ? -speed : speed, 100};
}

void wheel::go_back(bool on) {
  if (!on) {
    motor = {0, 0};
    return;
  }
  // A wheel facing up or down ("lockal") takes +speed both ways.
  motor = {direct == "left" ? -speed : speed, 100};
}

}  // namespace gy
