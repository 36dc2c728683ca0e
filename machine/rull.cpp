/*
 * Maps drive, steering and lifting commands onto the motor target of one hinge. The flags
 * is_wheel, is_fun and custon_control decide which of these commands may write that target, and
 * invert decides its sign. Assemble detaches the moving part and builds the joint; update then
 * hands the motor state and the part to hinge_block_tick. Go, back, left and right are also
 * broadcast to whatever rides on the part, even when this hinge ignores them.
 */
#include "machine/rull.h"

#include "machine/assembly.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void rull::handlers(Handlers<rull>& h) {
  h.on(msg::Assemble, &rull::NewParent);
  h.on(msg::Forward, &rull::go);
  h.on(msg::Backward, &rull::go_back);
  h.on(msg::Left, &rull::turnleft);
  h.on(msg::Right, &rull::turnright);
  h.on(msg::Raise, &rull::fun_up);
  h.on(msg::Lower, &rull::fun_down);
  h.on(msg::CustomControl, &rull::custom);
  h.on(msg::CustomDrive, &rull::custom_go);
}

void rull::fields(FieldVisitor& f) {
  f("new_mass", new_mass);
  f("force", force);
  f("speed", speed);
  f("ang_speed", ang_speed);
  f("axies", axies);
  f("machine_axies", machine_axies);
  f("use_limits", use_limits);
  f("min_limit", min_limit);
  f("max_limit", max_limit);
  f("invert", invert);
  f("is_wheel", is_wheel);
  f("is_fun", is_fun);
  f("custon_control", custon_control);
  f("face_axis", face_axis);
}

void rull::on_create() {
  motor = {0, force};
  root_transform = scene().find_with_tag(tag::Machine);
  start_routine(facing_later());
}

// The facing is read one second after creation, so a command that comes earlier uses whatever
// invert already holds.
Routine rull::facing_later() {
  co_await wait(1.0);
  detect_facing();
}

// The gy:: prefix is needed: without it the name would find this member, which takes no arguments.
void rull::detect_facing() { gy::detect_facing(obj().transform_direction(face_axis), invert); }

HingeJoint* rull::hinge() const { return hinge_of(owheel); }

void rull::NewParent() {
  SceneObject& self = obj();
  SceneObject* part = detach_moving_part(self, *this);
  if (!part) return;  // a template fault: nothing to assemble
  if (SceneObject* cube = find_child(self, part::Cube); cube && root_body) cube->set_parent(root_body.get(), true);
  part->set_rotation(self.rotation());
  owheel = part;
  RigidBody* body = part->get<RigidBody>();
  body->max_angular_velocity = ang_speed;
  body->mass = new_mass;  // before the blocks on it add their shares
  // Listed before the broadcast, because a hinge block riding on the part detaches its own moving
  // part when it handles Assemble.
  const std::vector<Collider*> carried = colliders_below(*part);
  part->broadcast(msg::Assemble);
  clear_of_housing(self, carried);
  motor = {0, force};
  HingeJoint* h = add_hinge(*part, *this, axies, motor);
  // A zero machine_axies means unset, and the length test also keeps normalize from dividing by
  // zero. The direction goes from the machine's frame to the world and then into the part's, so
  // the part's rotation must already be set.
  if (glm::length(machine_axies) > 1e-4f && root_transform)
    h->axis = part->inverse_transform_direction(root_transform->transform_direction(glm::normalize(machine_axies)));
  h->use_limits = use_limits;
  h->limits = {min_limit, max_limit};
  part->send(msg::BodyReady);
  game = true;
}

void rull::update(float) { hinge_block_tick(*this, *this, owheel, motor); }

void rull::forward(std::string_view message, bool on) {
  if (owheel) owheel->broadcast(message, on);
}

// With speed 50 and sense 1, "right" gives 50 and "left" gives -50; sense -1 swaps the two.
float rull::drive_target(int sense) const {
  const float s = speed * static_cast<float>(sense);
  if (invert == "left" || invert == "back" || invert == "up") return -s;
  return s;  // right, fwd, down
}

float rull::turn_target(int sense) const {
  // Steering hinges facing up or down turn the same way for both directions.
  if (invert == "up" || invert == "down") return speed;
  const float s = speed * static_cast<float>(sense);
  return invert == "back" ? -s : s;
}

void rull::go(bool on) {
  if (is_wheel && !is_fun && !custon_control) motor.target = on ? drive_target(1) : 0;
  forward(msg::MovingForward, on);
}

void rull::go_back(bool on) {
  if (is_wheel && !is_fun && !custon_control) motor.target = on ? drive_target(-1) : 0;
  forward(msg::MovingBack, on);
}

void rull::turnleft(bool on) {
  forward(msg::MovingLeft, on);
  if (!is_wheel && !is_fun && !custon_control) motor.target = on ? turn_target(1) : 0;
}

void rull::turnright(bool on) {
  forward(msg::MovingRight, on);
  if (!is_wheel && !is_fun && !custon_control) motor.target = on ? turn_target(-1) : 0;
}

void rull::fun_up(bool on) {
  // An arm that faces up or down takes no lifting command, and motor.target keeps its value.
  if (!is_fun || custon_control || invert == "up" || invert == "down") return;
  motor.target = on ? (invert == "back" ? -speed : speed) : 0;
}

void rull::fun_down(bool on) {
  if (!is_fun || custon_control || invert == "up" || invert == "down") return;
  motor.target = on ? (invert == "back" ? speed : -speed) : 0;
}

void rull::custom(bool on) {
  log_line(*this, std::string("custom ") + (on ? "True" : "False"));
  custon_control = on;
}

// The value scales the speed as well as signing it: with speed 50 and invert "right", 2 gives 100
// and -1 gives -50.
void rull::custom_go(int v) { motor.target = v == 0 ? 0 : drive_target(v); }

}  // namespace gy
