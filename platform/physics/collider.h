#pragma once
// The base of the collider components. A collider belongs to the nearest rigid body on its object
// or above it; it is then one child of that body's compound shape. A collider with no body above
// it is static scenery. A trigger collider (`is_trigger`) never blocks anything: it reports what
// enters, stays in and leaves it (on_trigger_enter/stay/exit), to its own object and to its body's
// object, and it is seen by queries unless they ask otherwise.
//
// Shapes follow the object's lossy scale. Fields may be written at any time; the world rebuilds
// the shape before the next physics step or query.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace gy {

class PhysicsWorld;

// Everything that decides a collider's shape, compared each step to find edits.
struct ShapeParams {
  enum class Kind { Box, Sphere, Capsule, ConvexMesh, ConcaveMesh } kind = Kind::Box;
  Vec3 center{0};
  Vec3 size{1};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  const void* mesh = nullptr;  // identity of the vertex data
  size_t mesh_vertices = 0;
  size_t mesh_indices = 0;
  uint64_t mesh_version = 0;
  bool operator==(const ShapeParams&) const = default;
};

class Collider : public Component {
 public:
  bool is_trigger = false;
  Vec3 center{0};         // object space, before scale
  float friction = 0.6f;  // combined with the other collider's by their average
  float bounciness = 0;   // 0..1, combined by the average

  void fields(FieldVisitor& f) override;
  ~Collider() override;

  // The body this collider belongs to, if any (nearest rigid body on the object or above it).
  RigidBody* attached_rigidbody() const;
  // World bounds of the shape as the world last built it (the object's position when not built).
  Bounds bounds() const;
  bool in_world() const;
  PhysicsWorld* world() const;

  virtual ShapeParams shape_params() const = 0;
  // Vertex data of mesh colliders; others have none.
  virtual const std::vector<Vec3>* mesh_vertices() const { return nullptr; }
  virtual const std::vector<int>* mesh_indices() const { return nullptr; }

 protected:
  Collider() = default;

 private:
  friend class physics_detail::Impl;
  physics_detail::Fresh<physics_detail::ColliderRec*> rec_;
};

// A collider type: struct BoxCollider : ColliderOf<BoxCollider> { ... };
template <class Derived>
using ColliderOf = ComponentOf<Derived, Collider>;

}  // namespace gy
