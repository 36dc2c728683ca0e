/*
 * Turns a block's "owheel" child into a separate rigid body on a motorised hinge and runs that
 * hinge from control messages. NewParent must come first: it records the old parent and base body,
 * detaches the child, adds the joint and sets `game`, without which update does nothing. From then
 * on the control handlers write `motor`, and update copies it to the joint before checking that
 * the block still has its support. The facing found by detect_facing picks the sign of the target
 * speed.
 */
#include "machine/wheels.h"

#include "platform/core/scene.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"

namespace gy {

namespace {

SceneObject* find_child(SceneObject& o, const char* name) {
  for (auto& c : o.children())
    if (c->name == name) return c.get();
  return nullptr;
}

void log_line(const Component& c, const std::string& line) {
  if (Services* s = c.scene().services()) s->log(line);
}

// Takes the moving part out of the machine's tree and gives it a body of its own.
RigidBody* detach_with_body(SceneObject& part) {
  part.set_parent(nullptr, true);
  auto* body = part.add<RigidBody>();
  body->interpolate = true;
  return body;
}

// Loss of support, each frame tick in play: a block without its moving body or without the block
// it stood on goes; its moving part falls free as debris.
bool lost_support(Component& c, DriveBlockState& s, const ObjRef& moving, HingeJoint* joint) {
  if (!moving || !moving->get<RigidBody>()) {
    c.scene().remove(c.object());
    return true;
  }
  // real_parent is the parent from before assembly, so a block assembled without one goes at its
  // first tick. The moving part is outside the block's tree by then, so removing the block does
  // not take it along.
  if (!s.real_parent) {
    log_line(c, "Detroy real parent");
    if (joint) moving->remove_component(joint);
    c.scene().remove(c.object());
    return true;
  }
  return false;
}

void apply_motor(HingeJoint* h, const HingeMotorState& m) {
  if (!h) return;
  h->use_motor = true;
  h->motor.target_velocity = m.target;
  h->motor.force = m.force;
}

}  // namespace

// ---- rull ----

void rull::handlers(Handlers<rull>& h) {
  h.on("NewParent", &rull::NewParent);
  h.on("go", &rull::go);
  h.on("go_back", &rull::go_back);
  h.on("turnleft", &rull::turnleft);
  h.on("turnright", &rull::turnright);
  h.on("fun_up", &rull::fun_up);
  h.on("fun_down", &rull::fun_down);
  h.on("custom", &rull::custom);
  h.on("custom_go", &rull::custom_go);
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
  root_transform = scene().find_with_tag("Player");
  start_routine(facing_later());
}

// NewParent does not read the facing, so `invert` keeps the value it has until this wait ends.
Routine rull::facing_later() {
  co_await wait(1.0);
  detect_facing();
}

// Later tests win, in the order x, z, y: a direction of (0.7, 0, 0.7) sets "right" and then "fwd".
void rull::detect_facing() {
  const Vec3 d = obj().transform_direction(face_axis);
  if (d.x <= -0.5f) invert = "left";
  if (d.x >= 0.5f) invert = "right";
  if (d.z >= 0.5f) invert = "fwd";
  if (d.z <= -0.5f) invert = "back";
  if (d.y >= 0.5f) invert = "up";
  if (d.y <= -0.5f) invert = "down";
}

HingeJoint* rull::hinge() const { return owheel ? owheel->get<HingeJoint>() : nullptr; }

void rull::NewParent() {
  SceneObject& self = obj();
  SceneObject* part = find_child(self, "owheel");
  if (!part) return;  // a template fault: nothing to assemble
  // Parent and base body are read before the block moves under root_transform; afterwards
  // self.parent() would no longer be the supporting block.
  real_parent = self.parent();
  RigidBody* base = top_body(self);
  root_body = base ? base->object() : nullptr;
  if (root_transform) self.set_parent(root_transform.get(), true);
  if (SceneObject* cube = find_child(self, "Cube"); cube && root_body) cube->set_parent(root_body.get(), true);
  RigidBody* body = detach_with_body(*part);
  part->set_rotation(self.rotation());
  owheel = part;
  part->broadcast("NewParent");
  body->max_angular_velocity = ang_speed;
  // Set after the broadcast, so new_mass replaces whatever blocks under the part have just added
  // to this body; wheel sets its mass before the broadcast and keeps those additions.
  body->mass = new_mass;
  auto* h = part->add<HingeJoint>();
  h->connected_body = root_body;
  h->anchor = Vec3(0);
  h->axis = axies;
  // Goes from the machine's frame to the world and then into the part's frame, so the part's
  // rotation must be set first. With the part turned 90 degrees about z against the machine, (0,
  // 1, 0) becomes (1, 0, 0). The length test keeps a zero vector out of normalize.
  if (glm::length(machine_axies) > 1e-4f && root_transform)
    h->axis = part->inverse_transform_direction(root_transform->transform_direction(glm::normalize(machine_axies)));
  h->use_limits = use_limits;
  h->limits = {min_limit, max_limit};
  h->use_motor = true;
  h->motor = {0, force};
  motor = {0, force};
  part->send("GetBody");
  game = true;
}

void rull::update(float) {
  // Before assembly owheel is empty, and lost_support would take that for a lost part and remove
  // the block.
  if (!game) return;
  HingeJoint* h = hinge();
  apply_motor(h, motor);
  lost_support(*this, *this, owheel, h);
}

void rull::forward(const char* message, bool on) {
  if (owheel) owheel->broadcast(message, on);
}

// `sense` also scales the speed, since custom_go passes its value straight in: at speed 50, a
// value of -2 gives -100 facing "fwd" and 100 facing "left".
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
  // is_fun leaves the hinge to fun_up and fun_down, otherwise is_wheel chooses between drive and
  // steering, and custon_control shuts out all three. Releasing sets the target to 0 but keeps the
  // force, so the motor holds the hinge still.
  if (is_wheel && !is_fun && !custon_control) motor.target = on ? drive_target(1) : 0;
  forward("go_fwd", on);
}

void rull::go_back(bool on) {
  if (is_wheel && !is_fun && !custon_control) motor.target = on ? drive_target(-1) : 0;
  forward("going_back", on);
}

void rull::turnleft(bool on) {
  forward("go_left", on);
  if (!is_wheel && !is_fun && !custon_control) motor.target = on ? turn_target(1) : 0;
}

void rull::turnright(bool on) {
  forward("go_right", on);
  if (!is_wheel && !is_fun && !custon_control) motor.target = on ? turn_target(-1) : 0;
}

// Only "back" reverses lifting: at speed 50 it gives -50 here and 50 in fun_down. A block facing
// up or down ignores both.
void rull::fun_up(bool on) {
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

void rull::custom_go(int v) { motor.target = v == 0 ? 0 : drive_target(v); }

// ---- wheel ----

void wheel::handlers(Handlers<wheel>& h) {
  h.on("NewParent", &wheel::NewParent);
  h.on("go", &wheel::go);
  h.on("go_back", &wheel::go_back);
}

void wheel::fields(FieldVisitor& f) {
  f("axis", axis);
  f("body_mass", body_mass);
  f("speed", speed);
  f("direct", direct);
  f("face_axis", face_axis);
}

void wheel::on_create() { root_transform = scene().find_with_tag("Player"); }

// +x and -z give "left", -x and +z give "fwd", and later tests win, so (0.7, 0, 0.7) ends as
// "fwd". With x and z both within 0.1 of zero, `direct` keeps its value.
void wheel::detect_facing() {
  const Vec3 d = obj().transform_direction(face_axis);
  if (d.x > 0.1f) direct = "left";
  if (d.x < -0.1f) direct = "fwd";
  if (d.z > 0.1f) direct = "fwd";
  if (d.z < -0.1f) direct = "left";
}

HingeJoint* wheel::hinge() const { return owheel ? owheel->get<HingeJoint>() : nullptr; }

void wheel::NewParent() {
  SceneObject& self = obj();
  SceneObject* part = find_child(self, "owheel");
  if (!part) return;  // a template fault: nothing to assemble
  detect_facing();
  real_parent = self.parent();
  RigidBody* base = top_body(self);
  root_body = base ? base->object() : nullptr;
  if (root_transform) self.set_parent(root_transform.get(), true);
  RigidBody* body = detach_with_body(*part);
  body->is_kinematic = true;  // still while the hinge is set up
  body->mass = body_mass;
  owheel = part;
  part->broadcast("NewParent");
  auto* h = part->add<HingeJoint>();
  h->connected_body = root_body;
  h->enable_collision = true;
  h->anchor = Vec3(0);
  h->axis = axis;
  h->use_motor = true;
  h->motor = {0, 0};
  motor = {0, 0};
  part->send("GetBody");
  body->is_kinematic = false;
  body->wake_up();
  game = true;
}

void wheel::update(float) {
  if (!game) return;
  HingeJoint* h = hinge();
  apply_motor(h, motor);
  lost_support(*this, *this, owheel, h);
}

// With speed 300, "left" gives 300 here and -300 in go_back, and "fwd" the reverse.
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

void register_wheel_components(ComponentRegistry& r) {
  register_component<rull>(r);
  register_component<wheel>(r);
}

}  // namespace gy
