#include "weapons/explosion.h"

#include <algorithm>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "weapons/weapon_stats.h"

namespace gy {

int push_away(Scene& scene, Vec3 center, float force, float radius, float upwards) {
  PhysicsWorld* world = PhysicsWorld::of(scene);
  if (!world || radius <= 0) return 0;
  std::vector<RigidBody*> bodies;
  for (Collider* c : world->overlap_sphere(center, radius, kAllLayers, QueryTriggers::Ignore)) {
    RigidBody* b = c->attached_rigidbody();
    // A body of many colliders (a whole machine) is pushed once.
    if (b && !b->is_kinematic && std::find(bodies.begin(), bodies.end(), b) == bodies.end()) bodies.push_back(b);
  }
  for (RigidBody* b : bodies) {
    b->add_explosion_force(force, center, radius, upwards);
    b->wake_up();
  }
  return static_cast<int>(bodies.size());
}

void explosion::on_create() {
  // A spray of sparks is an explosion of no force: it only shows, and is no explosion to count.
  if (force > 0 && radius > 0) {
    push_away(scene(), obj().position(), force, radius, upwards);
    if (weapon_stats* s = weapon_stats::at(weapon_stats::find(scene()))) ++s->explosions;
  }
  if (life > 0) scene().remove_after(&obj(), life);
}

}  // namespace gy
