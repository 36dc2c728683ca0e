#pragma once
// What a collision callback receives. A Contact describes one pair of colliders from the point of
// view of the component that receives it ("this" side).
//
// The data is transient: it lives for the duration of the callback. Do not keep a reference to it;
// copy what you need.
#include <vector>

#include "platform/core/math.h"

namespace gy {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
  Vec3 point{0};       // world position, midway between the two surfaces
  Vec3 normal{0};      // unit normal pointing from the other collider towards this one
  float separation = 0;  // distance between the surfaces; negative while they overlap [units]
};

struct Contact {
  SceneObject* other = nullptr;         // the object of the other collider
  Collider* other_collider = nullptr;
  RigidBody* other_body = nullptr;      // the body the other collider belongs to; nullptr for scenery
  Collider* this_collider = nullptr;    // this side's collider
  RigidBody* body = nullptr;            // this side's body; nullptr when this side is scenery
  std::vector<ContactPoint> points;     // empty in on_collision_exit

  // Velocity of the other side minus the velocity of this side, both taken at the first contact
  // point just before the physics step resolved the contact [units/s]. A body falling at 10 units/s
  // onto the ground sees (0, +10, 0); its magnitude is the closing speed of an impact.
  Vec3 relative_velocity{0};
  // Total impulse the step applied to this side to separate the two [N s]; it points away from
  // the other collider.
  Vec3 impulse{0};
};

}  // namespace gy
