#include "machine/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/pointer.h"

namespace gy {

void orbit_camera::handlers(Handlers<orbit_camera>& h) {
  h.on(msg::StartPlay, &orbit_camera::StartGame);
  h.on(msg::CameraTarget, &orbit_camera::NewTarget);
  h.on(msg::CameraOnMachine, &orbit_camera::GetTarget);
  h.on(msg::FollowMachine, &orbit_camera::AutoCame);
  h.on(msg::AllowOrbit, &orbit_camera::can_orbit);
}

void orbit_camera::fields(FieldVisitor& f) {
  f("target", target);
  f("cam", cam);
  f("speed", speed);
  f("dist", dist);
  f("min_dist", min_dist);
  f("max_dist", max_dist);
  f("angle", angle);
  f("min_angle", min_angle);
  f("max_angle", max_angle);
  f("speed_rot", speed_rot);
  f("zoom_speed", zoom_speed);
  f("can", can);
  f("can_down", can_down);
  f("orbit", orbit);
  f("need_folow", need_folow);
  f("game_start", game_start);
  f("folow_rot_speed", folow_rot_speed);
  f("correct_folov_direction", correct_folov_direction);
  f("first_dist", first_dist);
  f("fingers_num", fingers_num);
  f("constructor_gui", constructor_gui);
}

void orbit_camera::find_defaults() {
  Scene* s = obj().scene();
  if (!s) return;
  if (!target) target = s->find_with_tag(tag::Machine);
  if (!cam) cam = obj().find(part::RigCamera);
  if (!constructor_gui) constructor_gui = s->find_with_tag(tag::EditorPanel);
  if (!constructor_gui)
    if (SceneObject* gui = s->find_with_tag(tag::Interface)) constructor_gui = gui->find(part::EditorPanel);
}

void orbit_camera::on_create() { find_defaults(); }

void orbit_camera::start() {
  find_defaults();
  // Measure the first frame's movement from where the camera starts, not from the origin.
  prev_pos = cam ? cam->position() : obj().position();
  if (target) prev_target_pos = target->position();
}

void orbit_camera::StartGame() {
  speed = 1;
  target = scene().find_with_tag(tag::Machine);
  game_start = true;
  if (target) prev_target_pos = target->position();
  if (need_folow) {
    orbit = false;
    dist.z = 30;
    if (cam) cam->set_local_position(Vec3(dist.x, dist.y, 30));
  } else {
    orbit = true;
  }
}

void orbit_camera::GetTarget() { target = scene().find_with_tag(tag::Machine); }

void orbit_camera::can_orbit(bool c) {
  fingers_num += c ? 1 : -1;
  if (fingers_num > 2) fingers_num = 1;
  if (fingers_num < -2) fingers_num = -1;
  if (!c) can = false;
  if (c && fingers_num == 0) can = true;
}

void orbit_camera::update(float dt) {
  if (orbit) orbit_step(dt);
  if (game_start && need_folow) follow_step(dt);
}

void orbit_camera::orbit_step(float dt) {
  if (!target) {
    target = scene().find_with_tag(tag::Machine);
    return;
  }
  SceneObject& rig = obj();
  rig.set_position(glm::mix(rig.position(), target->position(), std::clamp(speed, 0.0f, 1.0f)));
  const Vec3 cpos = cam ? cam->position() : rig.position();
  if (dt > 0) move_dir = (cpos - prev_pos) / dt;
  prev_pos = cpos;

  if (can && !ui::press_guard_down(constructor_gui.get()))
    take_input(dt);
  else
    was_pinching_ = false;

  nudge_from_ground();
  angle.x = std::clamp(angle.x, min_angle, max_angle);
  rig.set_rotation(euler(angle));
  dist.z = std::clamp(dist.z, min_dist, max_dist);
  if (cam) cam->set_local_position(dist);
  keep_above_ground();
}

void orbit_camera::keep_above_ground() {
  // The nudge looks only 3 units ahead, so a quick swipe outruns it: whatever the finger did,
  // the view is raised a degree at a time until the camera is clear of the ground under it.
  if (!cam) return;
  for (int step = 0; step < 180; ++step) {
    float ground = 0;
    if (!camera_ground_height(scene(), cam->position(), ground) || cam->position().y >= ground + kGroundClearance)
      return;
    if (angle.x <= min_angle) break;
    angle.x = std::max(angle.x - 1, min_angle);
    obj().set_rotation(euler(angle));
  }
  // Turned as far up as it goes and still low (a target down in a hollow): lift the camera itself.
  float ground = 0;
  if (camera_ground_height(scene(), cam->position(), ground) && cam->position().y < ground + kGroundClearance) {
    const Vec3 p = cam->position();
    cam->set_position(Vec3(p.x, ground + kGroundClearance, p.z));
  }
}

void orbit_camera::take_input(float dt) {
  const Input* in = Input::of(scene());
  if (!in) return;
  const int fingers = in->touch_count();
  if (fingers == 1) {
    const Vec2 d = in->touch(0).delta_position;
    angle.x += d.y * speed_rot * 0.5f;
    angle.y += d.x * speed_rot * 0.5f;
  }
  if (fingers == 2) {
    const Touch& a = in->touch(0);
    const Touch& b = in->touch(1);
    const float d = glm::distance(a.position, b.position);
    // A pinch compares with its own previous frame: the first frame of a pinch only measures.
    const bool fresh = !was_pinching_ || a.phase == TouchPhase::Began || b.phase == TouchPhase::Began;
    if (!fresh) {
      if (first_dist > d) dist.z += dt * zoom_speed;
      if (first_dist < d) dist.z -= dt * zoom_speed;
    }
    first_dist = d;
  }
  was_pinching_ = fingers == 2;
  if (in->get_mouse_button(kMouseRight)) {
    const Vec2 m = in->mouse_delta();
    if (can_down) angle.x += m.y * speed_rot;
    angle.y += m.x * speed_rot;
  }
  dist.z -= in->mouse_scroll().y;
}

void orbit_camera::nudge_from_ground() {
  const float speed_now = glm::length(move_dir);
  Vec3 normal(0);
  const Vec3 from = cam ? cam->position() : obj().position();
  if (speed_now > 1e-4f && camera_ground_ray(scene(), from, move_dir / speed_now, 3, normal) && normal.y > 0.1f) {
    angle.x -= 1;
    can_down = false;
  } else {
    can_down = true;
  }
}

void orbit_camera::follow_step(float dt) {
  if (!target) {
    target = scene().find_with_tag(tag::Machine);
    if (!target) return;
  }
  SceneObject& rig = obj();
  rig.set_position(glm::mix(rig.position(), target->position(), std::clamp(speed, 0.0f, 1.0f)));
  const Vec3 tpos = target->position();
  if (dt > 0) target_speed = -(tpos - prev_target_pos) / dt;
  prev_target_pos = tpos;

  // The camera stays on the side that "go" drives away from, the machine's back: at rest it
  // looks along the machine's backward, and at speed against the motion, unless the machine
  // backs up, when it stays put rather than swinging round to the front.
  const Vec3 back = -target->forward();
  Vec3 h = back;
  if (glm::length(target_speed) > 3 && glm::dot(target_speed, back) >= 0) h = glm::normalize(target_speed);
  h.y = 0;
  const Vec3 look = h + correct_folov_direction;
  if (glm::length(look) < 1e-5f) return;
  Quat want = look_rotation(look);
  const Quat now = rig.rotation();
  if (glm::dot(now, want) < 0) want = -want;  // the shorter way round
  const float t = std::clamp(folow_rot_speed * dt, 0.0f, 1.0f);
  rig.set_rotation(glm::normalize(now * (1 - t) + want * t));
}

bool camera_ground_ray(const Scene& scene, Vec3 origin, Vec3 direction, float length, Vec3& normal) {
  PhysicsWorld* world = PhysicsWorld::of(scene);
  RaycastHit hit;
  if (!world || !world->raycast(origin, direction, length, kAllLayers, &hit, QueryTriggers::Ignore)) return false;
  normal = hit.normal;
  return true;
}

bool camera_ground_height(const Scene& scene, Vec3 point, float& height) {
  PhysicsWorld* world = PhysicsWorld::of(scene);
  if (!world) return false;
  // Straight down from well above the point; the first piece of scenery is the ground (the
  // machine and other moving things do not count).
  constexpr float kAbove = 200;
  for (const RaycastHit& hit :
       world->raycast_all(point + Vec3(0, kAbove, 0), Vec3(0, -1, 0), 2 * kAbove, kAllLayers, QueryTriggers::Ignore))
    if (!hit.rigidbody) {
      height = hit.point.y;
      return true;
    }
  return false;
}

}  // namespace gy
