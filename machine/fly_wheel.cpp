/*
 * Pushes a body away from the ground once per physics tick, with the push computed like a damped
 * spring. Nothing happens until NewParent has set game and found a rigid body on the top-most
 * object. The control handlers only store flags, which fixed_update turns into sideways pushes
 * using the sign that detect_facing settles one second after creation.
 */
#include "machine/fly_wheel.h"

#include "machine/messages.h"
#include "machine/water_object.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/animator.h"

namespace gy {

void fly_wheel::handlers(Handlers<fly_wheel>& h) {
  h.on(msg::Assemble, &fly_wheel::NewParent);
  h.on(msg::Forward, &fly_wheel::go);
  h.on(msg::Backward, &fly_wheel::go_back);
}

void fly_wheel::fields(FieldVisitor& f) {
  f("dist_to_ground", dist_to_ground);
  f("force", force);
  f("dump", dump);
}

void fly_wheel::on_create() {
  blades = obj().find(part::FanBlades);
  water = scene().find_with_tag(tag::Water);
  start_routine(facing_later());
}

Routine fly_wheel::facing_later() {
  co_await wait(1.0);
  detect_facing();
}

// Later tests override earlier ones, so z beats x and y beats both: a forward of (0.7, 0, -0.7)
// first gives 1, then -1.
void fly_wheel::detect_facing() {
  const Vec3 f = obj().forward();
  if (f.x <= -0.5f) invert = -1;
  if (f.x >= 0.5f) invert = 1;
  if (f.z >= 0.5f) invert = 1;
  if (f.z <= -0.5f) invert = -1;
  if (f.y >= 0.5f) invert = 1;
  if (f.y <= -0.5f) invert = -1;
}

void fly_wheel::NewParent() {
  if (Animator* a = blades ? blades->get<Animator>() : nullptr) a->set_trigger(anim::Spin);
  SceneObject* top = obj().top();
  if (top && top->get<RigidBody>()) body = top;
  game = true;
}

void fly_wheel::go(bool on) { going = on; }
void fly_wheel::go_back(bool on) { going_back = on; }

void fly_wheel::fixed_update(float) {
  RigidBody* b = game && body ? body->get<RigidBody>() : nullptr;
  PhysicsWorld* physics = b ? PhysicsWorld::of(scene()) : nullptr;
  if (!physics) return;
  SceneObject& self = obj();
  const Vec3 p = self.position(), up = self.up();
  RaycastHit hit;
  float reach = dist_to_ground;
  const bool ground = physics->raycast(p, up, dist_to_ground, kAllLayers, &hit, QueryTriggers::Ignore);
  if (ground) reach = hit.distance;
  // The water has no collider: where the ray meets its surface first, that is the ground.
  bool on_water = false;
  // The fan's up has to point downward for this. From y 5 with the water at 4 and up.y -1,
  // to_surface is 1; a collider hit nearer than that keeps precedence.
  if (water && up.y < -1e-3f) {
    const float to_surface = (water->position().y - p.y) / up.y;
    if (to_surface >= 0 && to_surface < reach && water_covers(water.get(), p + up * to_surface)) {
      reach = to_surface;
      on_water = true;
    }
  }
  if (ground || on_water) {
    // With dist_to_ground 2, reach 1.5, force 10, dump 0.5 and a rise of 0.4, the push is 10 *
    // (0.5 - 0.2) = 3. A faster rise turns the sign and pulls the body back.
    real_dist = dist_to_ground - reach;
    body_vel = b->point_velocity(p).y * dump;
    b->add_force_at_position(-up * force * (real_dist - body_vel), p);
  }
  // The drive pushes need no ground under the fan, and holding both controls cancels them out.
  if (going) b->add_force_at_position(self.right() * float(invert), p);
  if (going_back) b->add_force_at_position(self.right() * float(-invert), p);
}

}  // namespace gy
