#pragma once
// Small value types shared by the physics components and the world: force modes, layer masks,
// query results and bounds. Units: world units, seconds, kilograms; angles in degrees unless a
// name says radians.
#include <cstdint>
#include <limits>

#include "platform/core/bounds.h"
#include "platform/core/math.h"

namespace gy {

class Collider;
class RigidBody;
class SceneObject;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// How add_force and its siblings read their vector.
enum class ForceMode {
  Force,           // continuous force [N], spread over the next physics step
  Acceleration,    // continuous acceleration [units/s^2], mass ignored
  Impulse,         // instantaneous impulse [N s]
  VelocityChange,  // instantaneous velocity change [units/s], mass ignored
};

// Whether a query sees trigger volumes. Queries see them by default, so the editor can pick
// anchors (which are triggers) with a plain ray.
enum class QueryTriggers { Collide, Ignore };

// Physics layers are the objects' `layer` (0..31); masks have one bit per layer.
inline constexpr int kDefaultLayer = 0;
inline constexpr uint32_t kAllLayers = 0xffffffffu;
constexpr uint32_t layer_bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

// Bounds (an axis-aligned box) comes from platform/core/bounds.h.

// One ray or sphere-cast hit. The pointers are valid until the end of the frame.
struct RaycastHit {
  Vec3 point{0};               // where the ray (or the swept sphere's surface) touched
  Vec3 normal{0};              // surface normal at the hit, pointing back towards the caster
  float distance = 0;          // from the origin along the direction [units]
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  // the body the collider belongs to; nullptr for scenery
  int triangle_index = -1;     // for mesh colliders, else -1

  // The collider's own object.
  SceneObject* object() const;
  // The body's object when the collider belongs to a body, else the collider's object.
  SceneObject* transform() const;
};

// Freeze flags of a rigid body (values as the content stores them).
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

namespace physics_detail {
struct BodyRec;
struct ColliderRec;
struct JointRec;
class Impl;

// Run-time bookkeeping that a copied component must not inherit: a template's copy starts fresh.
template <class T>
struct Fresh {
  T v{};
  Fresh() = default;
  Fresh(const Fresh&) : v{} {}
  Fresh& operator=(const Fresh&) { return *this; }
};
}  // namespace physics_detail

}  // namespace gy
