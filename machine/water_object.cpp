/*
 * Computes the lift of one float on each physics tick and applies it at the float's own position,
 * so an off-centre float also tilts the body. The surface height is read once, at creation, while
 * the extent test uses the water's current position and radius. Without tagged water that test
 * fails and there is no lift.
 */
#include "machine/water_object.h"

#include <algorithm>

#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace gy {

bool water_surface(const Scene& scene, float* level) {
  const SceneObject* w = scene.find_with_tag(tag::Water);
  if (!w) return false;
  *level = w->position().y;
  return true;
}

bool water_covers(const SceneObject* water, Vec3 p) {
  if (!water) return false;
  const auto* v = water->get<water_volume>();
  if (!v || v->radius <= 0) return true;
  const Vec3 c = water->position();
  const float dx = p.x - c.x, dz = p.z - c.z;
  // Squares are compared, so no root is needed: with radius 10, offsets of 6 and 8 give 100 <=
  // 100, which is inside.
  return dx * dx + dz * dz <= v->radius * v->radius;
}

void water_object::handlers(Handlers<water_object>& h) { h.on(msg::Assemble, &water_object::NewParent); }

void water_object::fields(FieldVisitor& f) {
  f("height", height);
  f("bounce_dump", bounce_dump);
  f("objs_num", objs_num);
}

void water_object::on_create() {
  float level = 0;
  if (water_surface(scene(), &level)) water_level = level;
  water = scene().find_with_tag(tag::Water);
  NewParent();
}

void water_object::NewParent() {
  t = object();
  root_body = obj().top();
  measured = false;
}

RigidBody* water_object::body() const { return root_body ? root_body->get<RigidBody>() : nullptr; }

void water_object::fixed_update(float dt) {
  RigidBody* b = body();
  if (!b || dt <= 0) return;
  const Vec3 p = obj().position();
  // The float's own velocity: measured from where it was one tick ago (nothing on the first tick).
  tr_vel = measured ? (p - tr_prev_vel) / dt : Vec3(0);
  // Stored before the early returns below, so the velocity is already right on the tick when the
  // float enters the water.
  tr_prev_vel = p;
  measured = true;
  action_point = p;
  force_factor = depth_factor(p.y);
  if (force_factor <= 0 || b->is_kinematic) return;  // an editor's body is not pushed
  if (!water_covers(water.get(), p)) return;         // below the surface's height, but on dry land
  const PhysicsWorld* world = PhysicsWorld::of(scene());
  const Vec3 g = world ? world->gravity() : Vec3(0, -9.81f, 0);
  // At factor 1, sinking at 1 unit/s with bounce_dump 0.2 gives 1 + 0.2 = 1.2 times gravity, split
  // among objs_num floats; max keeps a count of 0 from dividing by zero.
  up_lift = -g * (force_factor - tr_vel.y * bounce_dump) / float(std::max(objs_num, 1));
  b->add_force_at_position(up_lift, p);
}

}  // namespace gy
