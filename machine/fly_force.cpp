#include "machine/fly_force.h"

#include <cmath>

#include "machine/drive_block.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"

namespace gy {

void fly_force::handlers(Handlers<fly_force>& h) {
  h.on(msg::Assemble, &fly_force::NewParent);
  h.on(msg::Left, &fly_force::turnleft);
  h.on(msg::Right, &fly_force::turnright);
}

void fly_force::fields(FieldVisitor& f) {
  f("y_lock", y_lock);
  f("angular", angular);
  f("angular_force_value", angular_force_value);
  f("rul_value", rul_value);
  f("drag", drag);
  f("air_drag", air_drag);
}

void fly_force::on_create() {
  zak = obj().find(part::Flap);
  center = obj().find(part::TrackedPoint);
  if (const MeshFilter* m = obj().get<MeshFilter>())
    if (const MeshPtr& mesh = m->mesh()) real_center = mesh->bounds().center();
}

void fly_force::NewParent() {
  // Which side of the machine the wing is on, from the way its span points.
  constexpr float kSame = 0.00001f;
  const Vec3 f = obj().forward();
  auto near = [&](Vec3 axis) { return glm::length(f - axis) < kSame; };
  if (near({-1, 0, 0}) || near({0, 0, -1})) {
    rul_direct = true;
    log_line(*this, "left_up");
  } else if (near({1, 0, 0}) || near({0, 0, 1})) {
    rul_direct = false;
    log_line(*this, "right_up");
  }
  // A block stands with its up axis out of the face it is on, so a wing on the machine's left is
  // the right one rolled over: in the simple mode it lifts along whichever of its up and down
  // points to the sky. (The angle of attack turns over with it, so the full mode needs no sign.)
  lift_sign = obj().up().y < 0 ? -1.0f : 1.0f;
  SceneObject* top = obj().top();
  if (RigidBody* b = top ? top->get<RigidBody>() : nullptr) {
    root_body = top;
    b->mass += 1;
  }
}

void fly_force::set_flap(float degrees) {
  if (!zak) return;
  Vec3 e = zak->local_euler();
  e.z = degrees;
  zak->set_local_euler(e);
}

void fly_force::turnleft(bool on) {
  // A plain wing (no aileron strength) keeps its lift while the machine steers.
  if (rul_value == 0) return;
  if (!on) {
    rul_force = 1;
    set_flap(0);
    return;
  }
  rul_force = rul_direct ? -rul_value : rul_value;
  if (zak) set_flap(zak->local_euler().z + (rul_direct ? 12.0f : -12.0f));
}

void fly_force::turnright(bool on) {
  if (rul_value == 0) return;
  if (!on) {
    rul_force = 1;
    set_flap(0);
    return;
  }
  rul_force = rul_direct ? rul_value : -rul_value;
  if (zak) set_flap(zak->local_euler().z + (rul_direct ? -12.0f : 12.0f));
}

float fly_force::attack_angle(Vec3 span, Vec3 chord, Vec3 motion) {
  const float len = glm::length(motion);
  if (len <= 0) return 0;
  const Vec3 v = motion / len;
  return std::atan2(glm::dot(span, glm::cross(chord, v)), glm::dot(chord, v)) * 57.29578f / 90.0f;
}

void fly_force::fixed_update(float dt) {
  if (dt <= 0) return;
  SceneObject& self = obj();
  fwd = self.forward();
  point = center ? center->position() : self.transform_point(real_center);
  vel = (point - prev) / dt;
  prev = point;
  up = self.up();
  right = -self.right();
  angle_fire = attack_angle(fwd, right, vel);
  RigidBody* b = root_body ? root_body->get<RigidBody>() : nullptr;
  if (!b) return;
  const float speed = glm::length(vel);
  if (angular)
    // The ailerons' factor works here too, so a simple wing banks with the steering.
    b->add_force_at_position(up * lift_sign * angular_force_value * rul_force * speed, self.position());
  else
    b->add_force_at_position(up * angle_fire * y_lock * rul_force * speed, point);
  // The plate's drag works where the wing is, so it damps the machine's turning; the air's drag on
  // the whole machine goes through its centre, so it turns nothing (drag high on a roof would lift
  // the nose and loop the plane).
  if (drag > 0) b->add_force_at_position(-up * glm::dot(vel, up) * drag, point);
  if (air_drag > 0) b->add_force(-vel * speed * air_drag);
}

}  // namespace gy
