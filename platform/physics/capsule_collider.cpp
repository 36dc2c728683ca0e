/*
 * Adds the capsule's dimensions and axis to the base collider's visited fields, and packs them
 * with the centre as shape parameters.
 */
#include "platform/physics/capsule_collider.h"

namespace gy {

void CapsuleCollider::fields(FieldVisitor& f) {
  Collider::fields(f);
  f("radius", radius);
  f("height", height);
  f("direction", direction);
}

ShapeParams CapsuleCollider::shape_params() const {
  ShapeParams p;
  p.kind = ShapeParams::Kind::Capsule;
  p.center = center;
  p.radius = radius;
  p.height = height;
  p.direction = direction;
  return p;
}

}  // namespace gy
