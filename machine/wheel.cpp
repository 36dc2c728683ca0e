#include "machine/wheel.h"

#include <algorithm>
#include <cmath>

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
  h.on(msg::CustomControl, &wheel::custom);
  h.on(msg::CustomDrive, &wheel::custom_go);
}

void wheel::fields(FieldVisitor& f) {
  f("axis", axis);
  f("body_mass", body_mass);
  f("speed", speed);
  f("direct", direct);
  f("face_axis", face_axis);
  f("lift_controls", lift_controls);
  f("lift_speed", lift_speed);
  f("lift_force", lift_force);
  f("climb_rate", climb_rate);
  f("sink_rate", sink_rate);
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
  // A rotor spins faster than a wheel may: room for its top speed.
  if (lifts() && lift_speed > 0)
    body->max_angular_velocity = std::max(body->max_angular_velocity, glm::radians(lift_speed) * 1.1f);
  owheel = part;
  const std::vector<Collider*> carried = colliders_below(*part);
  part->broadcast(msg::Assemble);
  // The hub still meets the rest of the machine, but not its own mount: a propeller's hub sits on
  // it and rubbed, slowing one hand of a pair and turning the craft.
  clear_of_housing(self, carried);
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
void wheel::fixed_update(float dt) {
  if (!game || !lift_started) return;
  steer_lift(dt);
  RigidBody* b = root_body ? root_body->get<RigidBody>() : nullptr;
  if (!b || levelling <= 0) return;
  const Vec3 up = b->rotation() * Vec3{0, 1, 0};
  const Vec3 w = b->angular_velocity();
  // Turning about the body's own up is damped harder: the gyro holds the heading too, against the
  // slight twist of the rotors in forward flight.
  constexpr float kYawDamping = 6;
  const Vec3 yaw = up * glm::dot(w, up);
  b->add_torque((glm::cross(up, Vec3{0, 1, 0}) - (w - yaw) * 0.5f - yaw * kYawDamping) * levelling);
}

void wheel::go(bool on) {
  if (lifts() || custon_control) return;  // the drive controls steer the machine, not its lift
  if (!on) {
    motor = {0, 0};  // an undriven wheel rolls freely
    return;
  }
  motor = {direct == "fwd" ? -speed : speed, 100};
}

void wheel::go_back(bool on) {
  if (lifts() || custon_control) return;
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
// one looking down pushes the machine up at +speed; its throttle scales that.
void wheel::set_lift() {
  // The hand of the rotor is the sign of `speed`.
  const float top = lift_speed > 0 ? std::copysign(lift_speed, speed) : speed;
  motor = lift_started && throttle > 0 ? HingeMotorState{-lift_sign * top * throttle, lift_force}
                                       : HingeMotorState{0, 0};
}

// A vertical-speed governor: the wanted climb (Up), sink (Down) or, let go, a gentle return to the
// held height; the throttle integrates the miss, with a share of it added at once so a gust is met
// before it builds. Lift grows about in step with the hub's speed, so this settles within a second.
void wheel::steer_lift(float dt) {
  RigidBody* b = root_body ? root_body->get<RigidBody>() : nullptr;
  if (!b || dt <= 0) return;
  constexpr float kHeightGain = 1.2f;    // [1/s] climb asked per unit below the held height
  constexpr float kHoldSpeed = 1.5f;     // [units/s] the fastest return to the held height
  constexpr float kIntegral = 0.6f;      // throttle per second per unit/s of missed climb
  constexpr float kProportional = 0.15f; // throttle per unit/s of missed climb
  // A started rotor never stops in the air: a hub that has run down meets the air of a fall edge
  // on, its vanes stall and the craft drops and slews round. On the ground it idles.
  constexpr float kIdle = 0.25f;
  const float y = b->position().y;
  const float vy = b->velocity().y;
  float want = 0;
  if (raising) want = climb_rate;
  else if (lowering) want = -sink_rate;
  else want = std::clamp((hold_height - y) * kHeightGain, -kHoldSpeed, kHoldSpeed);
  const float miss = want - vy;
  base_throttle_ = std::clamp(base_throttle_ + miss * kIntegral * dt, kIdle, 1.0f);
  throttle = std::clamp(base_throttle_ + miss * kProportional, kIdle, 1.0f);
  set_lift();
}

void wheel::fun_up(bool on) {
  if (!lifts() || custon_control) return;
  raising = on;
  if (on) lift_started = true;
  if (!on) hold_here();
  set_lift();
}

void wheel::fun_down(bool on) {
  if (!lifts() || custon_control) return;
  lowering = on;
  if (!on) hold_here();
  set_lift();
}

void wheel::custom(bool on) {
  log_line(*this, std::string("custom ") + (on ? "True" : "False"));
  custon_control = on;
}

// The button's direction: 1 as the forward (rising) control, -1 as the backward (lowering) one,
// 0 released. The handlers below are the same as the controls', so the wheel is let go alike.
void wheel::custom_go(int v) {
  const bool was = custon_control;
  custon_control = false;
  if (lifts()) {
    fun_up(v > 0);
    fun_down(v < 0);
  } else if (v > 0) {
    go(true);
  } else if (v < 0) {
    go_back(true);
  } else {
    go(false);
  }
  custon_control = was;
}

void wheel::hold_here() {
  if (RigidBody* b = root_body ? root_body->get<RigidBody>() : nullptr) hold_height = b->position().y;
}

}  // namespace gy
