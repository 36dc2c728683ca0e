#pragma once
// The physics world: one Bullet dynamics world per scene, plugged into the frame loop as a scene
// system. Create it once the scene exists (`PhysicsWorld physics(scene);`) and drop it before the
// scene; it picks up the rigid bodies, colliders and joints already there and follows every later
// change (components added or removed, objects re-parented, activated, deactivated, removed).
//
// Each physics_step (the scene's fixed 0.02 s tick) is exactly one Bullet step:
//  1. structure: dirty compounds rebuilt, static colliders and triggers placed, joints made;
//  2. kinematic bodies take their objects' poses (sweeping there, so contacts see their speed),
//     objects moved by game code teleport their dynamic bodies, forces and impulses are applied;
//  3. the step, with each body's angular velocity capped at its max_angular_velocity;
//  4. dynamic bodies write their poses back to their objects, joints that carried too much break,
//     contacts and trigger overlaps are collected.
// after_physics_step then delivers on_trigger_* and on_collision_* to the components of both
// colliders' objects and, where a collider sits below its body's object, of the body's object too,
// pair by pair in a fixed order, followed by on_joint_break. Callbacks go to every living component
// of those objects, enabled or not. A pair whose collider is removed or switched off simply ends,
// without an exit call.
//
// Queries rebuild what is dirty and, once per frame and physics tick, take the objects' poses;
// call sync_transforms() to make a query see objects moved earlier in the same tick.
#include <memory>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/physics_types.h"

namespace gy {

namespace physics_detail {
class Impl;
}

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The physics world of a scene, or nullptr.
  static PhysicsWorld* of(const Scene& scene);

  Scene& scene() const;
  Vec3 gravity() const;  // default (0, -9.81, 0)
  void set_gravity(Vec3 g);
  void set_solver_iterations(int n);  // default 10

  // Layer collision matrix; every pair of layers collides until told otherwise.
  void ignore_layer_collision(int layer_a, int layer_b, bool ignore = true);
  bool layers_collide(int layer_a, int layer_b) const;
  // Contacts and trigger reports between two particular colliders (both directions).
  void ignore_collision(Collider* a, Collider* b, bool ignore = true);
  bool collision_ignored(const Collider* a, const Collider* b) const;

  // Queries. Directions need not be unit length; an infinite max_distance reaches the edge of
  // everything in the world. Triggers are hit unless `triggers` says Ignore. A query never hits
  // a collider that contains its origin (a ray starting inside a box, a sphere already touching).
  bool raycast(Vec3 origin, Vec3 direction, float max_distance = kInfinity, uint32_t layer_mask = kAllLayers,
               RaycastHit* hit = nullptr, QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider along the ray, nearest first, one hit each.
  std::vector<RaycastHit> raycast_all(Vec3 origin, Vec3 direction, float max_distance = kInfinity,
                                      uint32_t layer_mask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
  // Sweeps a sphere of `radius` from `origin`; colliders the sphere overlaps at the start are
  // skipped. hit->distance is how far the sphere's centre travelled.
  bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance = kInfinity,
                   uint32_t layer_mask = kAllLayers, RaycastHit* hit = nullptr,
                   QueryTriggers triggers = QueryTriggers::Collide);
  // Colliders touching or inside the sphere, in a fixed order.
  std::vector<Collider*> overlap_sphere(Vec3 center, float radius, uint32_t layer_mask = kAllLayers,
                                        QueryTriggers triggers = QueryTriggers::Collide);
  // Takes every object's pose now (queries otherwise do this once per frame and physics tick).
  void sync_transforms();

  // Counters for tests and benchmarks.
  long long step_count() const;
  struct Stats {
    int bodies = 0, static_colliders = 0, triggers = 0, joints = 0, contact_pairs = 0, trigger_pairs = 0;
  };
  Stats stats() const;

  // SceneSystem.
  void physics_step(float dt) override;
  void after_physics_step() override;
  void begin_frame(float real_dt) override;
  void end_frame() override;
  void on_parent_changed(SceneObject* o) override;
  void on_component_added(Component* c) override;
  void on_object_removing(SceneObject* o) override;
  void on_component_removing(Component* c) override;
  void on_active_changed(SceneObject* o) override;

  physics_detail::Impl& impl() { return *impl_; }
  const physics_detail::Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace gy
