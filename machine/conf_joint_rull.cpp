/*
 * Runs one mechanism block: wheel, hinge, motor, piston or spring. On Assemble, NewParent detaches
 * the moving part, gives it a body and joins it to the body the block stands on; `game` is set
 * last and lets update and fixed_update work. Control messages mostly just set `going` and
 * `going_back`. On each update move_target integrates these into `angle`, which goes straight to a
 * piston's joint as a position, or into `rot`, which fixed_update hands to the joint; a torque
 * block is instead pushed by the signed `temp_speed` that move_target leaves behind.
 */
#include "machine/conf_joint_rull.h"

#include <algorithm>
#include <cmath>

#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/settings_keys.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/particle_system.h"
#include "platform/services/services.h"
#include "platform/storage/settings.h"

namespace gy {

namespace {

// The wheel's ground tests start half a unit off the block, as the skid effects were tuned.
constexpr Vec3 kRayStart{0, 0, 0.5f};
// Shorter than the skid ray: with ground between 1.42 and 1.6 below the start, a wheel can still
// smoke though it no longer counts as grounded.
constexpr float kGroundRay = 1.42f;  // the anti-roll test
constexpr float kSkidRay = 1.6f;     // the skid test
constexpr float kSkidThreshold = 5;  // slip above which the wheel smokes and squeals
constexpr int kSkidPuff = 6;         // smoke particles thrown at once when a skid starts

// Depth first: a child's whole subtree is searched before its next sibling. `o` itself is not
// tested, and null means no such name below it.
SceneObject* find_below(SceneObject& o, std::string_view name) {
  for (auto& c : o.children()) {
    if (c->name == name) return c.get();
    if (SceneObject* f = find_below(*c, name)) return f;
  }
  return nullptr;
}

}  // namespace

void conf_joint_rull::handlers(Handlers<conf_joint_rull>& h) {
  h.on(msg::Assemble, &conf_joint_rull::NewParent);
  h.on(msg::WakeBodies, &conf_joint_rull::AwakeBody);
  h.on(msg::NewConnectedBody, &conf_joint_rull::NewConnectedBody);
  h.on(msg::Forward, &conf_joint_rull::go);
  h.on(msg::Backward, &conf_joint_rull::go_back);
  h.on(msg::Left, &conf_joint_rull::turnleft);
  h.on(msg::Right, &conf_joint_rull::turnright);
  h.on(msg::Raise, &conf_joint_rull::fun_up);
  h.on(msg::Lower, &conf_joint_rull::fun_down);
  h.on(msg::CustomControl, &conf_joint_rull::custom);
  h.on(msg::CustomDrive, &conf_joint_rull::custom_go);
  h.on(msg::WorkCycle, &conf_joint_rull::SendDelay);
}

// Only the set-up values are visited; state worked out in play, such as `angle`, `going` or
// `radius`, is not.
void conf_joint_rull::fields(FieldVisitor& f) {
  f("new_mass", new_mass);
  f("speed", speed);
  f("ang_speed", ang_speed);
  f("axies", axies);
  f("is_spring", is_spring);
  f("spring_st", spring_st);
  f("spring_damp", spring_damp);
  f("spring_dist", spring_dist);
  f("is_linear", is_linear);
  f("linear_spring", linear_spring);
  f("linear_dump", linear_dump);
  f("linear_maxforce", linear_maxforce);
  f("linear_limit", linear_limit);
  f("use_limit", use_limit);
  f("min_limit_limit", min_limit_limit);
  f("min_limit_bounse", min_limit_bounse);
  f("min_limit_distanse", min_limit_distanse);
  f("max_limit_limit", max_limit_limit);
  f("max_limit_bounse", max_limit_bounse);
  f("max_limit_distanse", max_limit_distanse);
  f("pos_spring", pos_spring);
  f("pos_damp", pos_damp);
  f("max_force", max_force);
  f("inf", inf);
  f("break_force", break_force);
  f("need_invert", need_invert);
  f("is_fun", is_fun);
  f("is_wheel", is_wheel);
  f("auto_rul_speed", auto_rul_speed);
  f("torque", torque);
  f("anti_roll_bar", anti_roll_bar);
  f("anti_roll_forse", anti_roll_forse);
  f("doing", doing);
  f("doing_time", doing_time);
  f("delay_time", delay_time);
  f("face_axis", face_axis);
  f("layer", layer);
  f("invert", invert);
}

void conf_joint_rull::on_create() {
  SceneObject& self = obj();
  root_transform = scene().find_with_tag(tag::Machine);
  if (is_spring)
    if (SceneObject* coil = find_child(self, part::Spring)) {
      // The coil is remembered here because NewParent moves it under another object, where a
      // search among the block's children would miss it.
      spr = coil;
      spr_scale = coil->local_scale();
    }
  // The auto-steer setting is read once, here: a change reaches only mechanisms made later.
  if (Services* s = scene().services()) auto_rull = s->settings().get_int(keys::AutoRul.name, keys::AutoRul.missing_int) != 0;
  if (is_wheel) {
    measure_radius();
    if (SceneObject* smoke = find_below(self, part::SkidSmoke))
      if (auto* ps = smoke->get<ParticleSystem>()) {
        ps->stop();
        ps->clear();
      }
  }
  start_routine(facing_later());
}

// Takes half the mesh's x size, so a part 1.2 wide gives 0.6. Without a part or mesh `radius`
// keeps its value, and NewParent tries again if that is 0.
void conf_joint_rull::measure_radius() {
  if (SceneObject* part = find_child(obj(), part::MovingPart))
    if (auto* mf = part->get<MeshFilter>(); mf && mf->mesh()) radius = mf->mesh()->bounds().size().x / 2;
}

Routine conf_joint_rull::facing_later() {
  co_await wait(1.0);
  detect_facing();
}

// The `gy::` is needed: inside the class the member's own name hides the free function.
void conf_joint_rull::detect_facing() {
  gy::detect_facing(obj().transform_direction(face_axis), invert, need_invert);
}

// Looked up afresh through `owheel` on each call, so the result is null before assembly and once
// the joint has gone. Callers must test it.
ConfigurableJoint* conf_joint_rull::joint() const { return owheel ? owheel->get<ConfigurableJoint>() : nullptr; }
RigidBody* conf_joint_rull::body() const { return owheel ? owheel->get<RigidBody>() : nullptr; }

// The axis read here must match the one configure() frees: z for a spring, x for a piston, the
// turn about x for the rest.
float conf_joint_rull::reached() const {
  ConfigurableJoint* j = joint();
  if (!j) return 0;
  if (is_spring) return j->current_position().z;
  return is_linear ? j->current_position().x : j->current_angles().x;
}

const char* conf_joint_rull::mode() const {
  if (is_spring) return "spring";
  if (is_linear) return "piston";
  if (torque) return "torque";
  return is_wheel ? "wheel" : "hinge";
}

void conf_joint_rull::NewParent() {
  SceneObject& self = obj();
  SceneObject* part = find_child(self, part::MovingPart);
  if (!part) return;  // a template fault: nothing to assemble
  if (is_wheel && radius == 0) measure_radius();  // the part's mesh may have been made after this block
  // The mesh collider is switched off only if there is a sphere to take over, so a wheel without
  // one keeps its mesh.
  if (is_wheel)
    if (auto* sphere = part->get<SphereCollider>()) {
      if (auto* mesh = part->get<MeshCollider>()) mesh->enabled = false;
      sphere->enabled = true;
    }
  part->set_parent(nullptr, true);
  real_parent = self.parent();
  if (real_parent) real_parent->send(msg::HasMechanism, &self);
  // Must be asked before the block is moved under the machine's root below, since top_body climbs
  // the block's present ancestors.
  RigidBody* base = top_body(self);
  root_body = base ? base->object() : nullptr;
  if (root_transform) self.set_parent(root_transform.get(), true);
  if (root_body)
    for (std::string_view n : {part::Cube, part::Spring})
      if (SceneObject* s = find_child(self, n)) s->set_parent(root_body.get(), true);
  part->set_rotation(self.rotation());
  RigidBody* b = part->get<RigidBody>();
  if (!b) b = part->add<RigidBody>();
  // Held kinematic until AwakeBody, so that the part stays put while the rest of the machine is
  // still being joined up.
  b->is_kinematic = true;
  owheel = part;
  part->broadcast(msg::Assemble);  // what stands on the moving part joins its body
  b->max_angular_velocity = ang_speed;
  // Added to the mass the body already has, not put in its place.
  b->mass += new_mass;
  ConfigurableJoint* j = part->get<ConfigurableJoint>();
  if (!j) j = part->add<ConfigurableJoint>();
  configure(*j);
  part->send(msg::EngineSound, ang_speed);
  part->send(msg::BodyReady);
  b->wake_up();
  game = true;
}

// Locks all six axes first, then frees the single one the kind needs; an axis not named afterwards
// stays rigid. Spring is tested before piston, as in reached() and mode().
void conf_joint_rull::configure(ConfigurableJoint& j) const {
  j.connected_body = root_body;
  j.enable_collision = true;
  j.break_force = break_force;
  j.axis = axies;
  j.anchor = is_spring ? Vec3(0, 1, 0) : Vec3(0);
  j.secondary_axis = is_spring ? Vec3(1, 0, 0) : axies;
  constexpr auto L = JointMotion::Locked;
  j.x_motion = j.y_motion = j.z_motion = L;
  j.angular_x_motion = j.angular_y_motion = j.angular_z_motion = L;
  if (is_spring) {
    j.z_motion = JointMotion::Limited;
    j.linear_limit_spring = {spring_st, spring_damp};
    j.linear_limit = {spring_dist, 1, 0};
    return;
  }
  j.angular_x_limit_spring = {inf, inf};
  j.angular_yz_limit_spring = {inf, inf};
  if (is_linear) {
    // The slide itself is free; move_target keeps the piston's target within `linear_limit` either
    // way.
    j.x_motion = JointMotion::Free;
    j.linear_limit = {linear_limit, 0, 0};
    j.x_drive = {linear_spring, linear_dump, linear_maxforce};
    return;
  }
  j.angular_x_motion = use_limit ? JointMotion::Limited : JointMotion::Free;
  j.low_angular_x_limit = {min_limit_limit, min_limit_bounse, min_limit_distanse};
  j.high_angular_x_limit = {max_limit_limit, max_limit_bounse, max_limit_distanse};
  j.angular_x_drive = {pos_spring, pos_damp, max_force};
}

// assemble_machine broadcasts this after Assemble and after the extra fixed joints, so bodies
// start to move only once they are joined.
void conf_joint_rull::AwakeBody() {
  if (RigidBody* b = body()) b->is_kinematic = false;
}

void conf_joint_rull::NewConnectedBody(SceneObject*) {
  // The block this one stood on broke loose: the mechanism is dropped, its part falls free.
  if (ConfigurableJoint* j = joint()) {
    // A joint was found, so `owheel` is set. The part is no longer a child of the block and is not
    // removed with it.
    owheel->remove_component(j);
    scene().remove(&obj());
  }
}

// `invert` picks the sign of the speed; with any other word `temp_speed` keeps its last value.
// While the work cycle pauses, `can_do` is false and the target stays where it was.
void conf_joint_rull::move_target(float dt) {
  if (!can_do) return;
  if (invert == "left" || invert == "fwd" || invert == "up")
    temp_speed = speed;
  else if (invert == "right" || invert == "back" || invert == "down")
    temp_speed = -speed;
  // With both flags up the two steps cancel out.
  if (going) angle += temp_speed * dt;
  if (going_back) angle -= temp_speed * dt;
  // Eases back to the centre by a share of what is left: at angle 30, `auto_rul_speed` 5 and dt
  // 0.02 the share is 0.1, giving 27. The cap of 1 stops a long frame from overshooting zero.
  if (auto_rull && !going && !going_back && angle != 0) angle += (0 - angle) * std::min(1.0f, auto_rul_speed * dt);
  if (is_linear) angle = std::clamp(angle, -linear_limit, linear_limit);
  // The upper limit is applied last, so it wins if the two limits cross.
  if (use_limit) angle = std::min(std::max(angle, min_limit_limit), max_limit_limit);
  if (is_linear) {
    if (ConfigurableJoint* j = joint()) j->target_position = Vec3(angle, 0, 0);
  } else {
    rot = glm::angleAxis(glm::radians(angle), Vec3(1, 0, 0));
  }
}

void conf_joint_rull::update(float dt) {
  if (!game) return;
  RigidBody* b = body();
  ConfigurableJoint* j = joint();
  if (b && j) {
    // Stretches the coil along z to span the gap to the moving part.
    if (is_spring && spr) spr->set_local_scale({1, 1, glm::distance(spr->position(), b->position())});
    if (is_wheel) skid(dt);
    move_target(dt);
  } else if (b) {
    // The joint is gone but the part remains: sound and smoke would otherwise run on, as skid() is
    // no longer called.
    stop_skid();
  }
  // The block's former parent has been destroyed, so the block goes too. The return keeps the
  // cycle from running on a removed block.
  if (!real_parent) {
    log_line(*this, "Detroy real parent");
    if (j) owheel->remove_component(j);
    scene().remove(&obj());
    return;
  }
  cycle(dt);
}

// Alternates pause and work. With `delay_time` 2 and `doing_time` 3, starting in a pause, the
// block waits 2 s, moves for 3 s, then waits again. A `doing_time` of 0 means the work phase never
// times out.
void conf_joint_rull::cycle(float dt) {
  if (!doing) return;
  cur_sec += dt;
  if (delay && cur_sec >= delay_time) {
    delay = false;
    can_do = true;
    cur_sec = 0;
  } else if (!delay && doing_time != 0 && cur_sec >= doing_time) {
    delay = true;
    can_do = false;
    cur_sec = 0;
  }
}

void conf_joint_rull::fixed_update(float) {
  if (!game) return;
  RigidBody* b = body();
  ConfigurableJoint* j = joint();
  if (!b || !j) return;
  if (torque) {
    if (going) b->add_relative_torque({0, 0, -temp_speed});
    if (going_back) b->add_relative_torque({0, 0, temp_speed});
  } else {
    j->target_rotation = rot;
  }
  if (is_wheel) {
    PhysicsWorld* world = PhysicsWorld::of(scene());
    // Cast from the block, not from the moving part, and without a layer mask, unlike the skid
    // test.
    grounded = world && world->raycast(obj().position() + kRayStart, Vec3(0, -1, 0), kGroundRay);
    if (!grounded && anti_roll_bar) b->add_force({0, -anti_roll_forse, 0});
  }
}

// Slip is how far the rim speed exceeds the travel speed, relative to the latter, plus the
// sideways slide. Spin 20, radius 0.5 and speed 4 give (10 - 4) / 4 = 1.5; a slide of 3 makes 4.5,
// just short of a skid. A wheel spinning on the spot has infinite slip, which avoids dividing by
// zero.
void conf_joint_rull::skid(float) {
  RigidBody* b = body();
  const Vec3 v = b->velocity();
  const float w = glm::length(b->angular_velocity()), speed_now = glm::length(v);
  if (speed_now > 0)
    slip_force = (w * radius - speed_now) / speed_now;
  else
    slip_force = w > 0 ? kInfinity : 0;
  // Sliding along the block's facing axis (along the axle of a wheel that faces out sideways).
  slide_slip_force = std::fabs(glm::dot(v, obj().transform_direction(glm::normalize(face_axis))));
  slip_force += slide_slip_force;
  PhysicsWorld* world = PhysicsWorld::of(scene());
  if (!world || !world->raycast(obj().position() + kRayStart, Vec3(0, -1, 0), kSkidRay, static_cast<uint32_t>(layer))) {
    stop_skid();
    return;
  }
  auto* sound = obj().get<AudioSource>();
  SceneObject* smoke_obj = find_below(obj(), part::SkidSmoke);
  auto* smoke = smoke_obj ? smoke_obj->get<ParticleSystem>() : nullptr;
  // Full volume is reached at a slip of 10.
  if (sound) sound->volume = std::min(slip_force / 10, 1.0f);
  if (slip_force > kSkidThreshold) {
    // Started only when silent, so a lasting skid does not restart the sound on each update.
    if (sound && !sound->is_playing()) sound->play();
    if (smoke && !smoke->is_playing()) {
      smoke->play();
      smoke->emit(kSkidPuff);  // a slip is often over in a few ticks: it starts with a puff
    }
  } else {
    stop_skid();
  }
}

void conf_joint_rull::stop_skid() {
  if (auto* sound = obj().get<AudioSource>(); sound && sound->is_playing()) sound->stop();
  if (SceneObject* s = find_below(obj(), part::SkidSmoke))
    if (auto* ps = s->get<ParticleSystem>(); ps && ps->is_playing()) ps->stop();
}

// Letting go also sets `delay`, so a running work cycle next compares its clock with `delay_time`;
// `cur_sec` and `can_do` are left alone.
void conf_joint_rull::press(bool& flag, bool on) {
  flag = on;
  if (!on) delay = true;
}

// Forward and back drive wheels; left and right drive the other kinds, and up and down those with
// `is_fun`. The broadcast is sent whatever this block's own kind, so that things mounted on the
// moving part hear the key too.
void conf_joint_rull::go(bool on) {
  if (is_wheel && !is_fun && !is_linear && !custon_control) press(going, on);
  if (owheel) owheel->broadcast(msg::MovingForward, on);
}

void conf_joint_rull::go_back(bool on) {
  if (is_wheel && !is_fun && !is_linear && !custon_control) press(going_back, on);
  if (owheel) owheel->broadcast(msg::MovingBack, on);
}

void conf_joint_rull::turnleft(bool on) {
  if (owheel) owheel->broadcast(msg::MovingLeft, on);
  if (!is_wheel && !is_fun && !custon_control) press(going, on);
}

void conf_joint_rull::turnright(bool on) {
  if (owheel) owheel->broadcast(msg::MovingRight, on);
  if (!is_wheel && !is_fun && !custon_control) press(going_back, on);
}

void conf_joint_rull::fun_up(bool on) {
  if (is_fun && !custon_control) press(going, on);
}

void conf_joint_rull::fun_down(bool on) {
  if (is_fun && !custon_control) press(going_back, on);
}

// While on, the key handlers leave this block's flags alone, though the four direction keys are
// still passed on to the moving part.
void conf_joint_rull::custom(bool on) {
  custon_control = on;
  if (!on) delay = true;
}

// 1 and -1 each raise one flag without lowering the other, so a sender that reverses must send 0
// in between. Other values do nothing.
void conf_joint_rull::custom_go(int v) {
  if (v == 1) going = true;
  if (v == -1) going_back = true;
  if (v == 0) {
    going = going_back = false;
    delay = true;
  }
}

// x is the pause and y the working time, both in seconds. From here on cycle() runs, and nothing
// in these methods turns it off again.
void conf_joint_rull::SendDelay(Vec2 pause_work) {
  delay_time = pause_work.x;
  doing_time = pause_work.y;
  doing = true;
}

}  // namespace gy
