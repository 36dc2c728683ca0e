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
  h.on(msg::Raise, &wheel::fun_up);
  h.on(msg::Lower, &wheel::fun_down);
}

void wheel::fields(FieldVisitor& f) {
  f("axis", axis);
  f("body_mass", body_mass);
  f("speed", speed);
  f("direct", direct);
  f("face_axis", face_axis);
  f("lift_controls", lift_controls);
  f("hover_share", hover_share);
  f("sink_share", sink_share);
  f("levelling", levelling);
}

void wheel::on_create() { root_transform = scene().find_with_tag(tag::Machine); }

void wheel::detect_facing() {
  const Vec3 d = obj().transform_direction(face_axis);
  if (d.x > 0.1f) direct = "left";
  if (d.x < -0.1f) direct = "fwd";
  if (d.z > 0.1f) direct = "fwd";
  if (d.z < -0.1f) direct = "left";
  lift_sign = d.y < 0 ? -1.0f : 1.0f;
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

// A rotor craft has nothing that keeps it level by itself, so a started lifting hub rights the
// body it stands on (tilt pulled back, its turning damped), the way a toy's gyro would.
void wheel::fixed_update(float) {
  if (!game || !lift_started || levelling <= 0) return;
  RigidBody* b = root_body ? root_body->get<RigidBody>() : nullptr;
  if (!b) return;
  const Vec3 up = b->rotation() * Vec3{0, 1, 0};
  const Vec3 w = b->angular_velocity();
  b->add_torque((glm::cross(up, Vec3{0, 1, 0}) - w * 0.5f) * levelling);
}

void wheel::go(bool on) {
  if (lifts()) return;  // the drive controls steer the machine, not its lift
  if (!on) {
    motor = {0, 0};  // an undriven wheel rolls freely
    return;
  }
  motor = {direct == "fwd" ? -speed : speed, 100};
}

void wheel::go_back(bool on) {
  if (lifts()) return;
  if (!on) {
    motor = {0, 0};
    return;
  }
  // A wheel facing up or down ("lockal") takes +speed both ways.
  motor = {direct == "left" ? -speed : speed, 100};
}

}  // namespace gy

namespace gy {

// A lifting hub pulls along its look at -speed (as a propeller facing forward does under "go"), so
// one looking down pushes the machine up at +speed. Once started it keeps turning at its hover share
// when let go, so the machine sinks slowly instead of dropping.
void wheel::set_lift() {
  float share = 0;
  if (raising) share = 1;
  else if (lowering) share = sink_share;
  else if (lift_started) share = hover_share;
  motor = share > 0 ? HingeMotorState{-lift_sign * speed * share, 100} : HingeMotorState{0, 0};
}

void wheel::fun_up(bool on) {
  if (!lifts()) return;
  raising = on;
  if (on) lift_started = true;
  set_lift();
}

void wheel::fun_down(bool on) {
  if (!lifts()) return;
  lowering = on;
  set_lift();
}

}  // namespace gy
