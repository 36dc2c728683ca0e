/*
 * Adds the box's size to the base collider's visited fields and describes its shape.
 */
#include "platform/physics/box_collider.h"

namespace gy {

void BoxCollider::fields(FieldVisitor& f) {
  Collider::fields(f);
  f("size", size);
}

ShapeParams BoxCollider::shape_params() const {
  ShapeParams p;
  p.kind = ShapeParams::Kind::Box;
  p.center = center;
  p.size = size;
  return p;
}

}  // namespace gy
