/*
 * Adds the radius to the base collider's fields and packs centre and radius, unscaled, into shape
 * parameters.
 */
#include "platform/physics/sphere_collider.h"

namespace gy {

void SphereCollider::fields(FieldVisitor& f) {
  Collider::fields(f);
  f("radius", radius);
}

ShapeParams SphereCollider::shape_params() const {
  ShapeParams p;
  p.kind = ShapeParams::Kind::Sphere;
  p.center = center;
  p.radius = radius;
  return p;
}

}  // namespace gy
