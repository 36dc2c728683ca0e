#pragma once
#include "platform/physics/collider.h"

namespace gy {

// A capsule along one object axis. `height` is the full length, caps included; it is never less
// than twice the radius.
class CapsuleCollider : public ColliderOf<CapsuleCollider> {
 public:
  GY_COMPONENT_NAME("CapsuleCollider")
  float radius = 0.5f;
  float height = 2;
  int direction = 1;  // 0: x, 1: y, 2: z
  void fields(FieldVisitor& f) override;
  ShapeParams shape_params() const override;
};

}  // namespace gy
