#pragma once
#include "platform/physics/collider.h"

namespace gy {

// A sphere; a non-uniform scale uses its largest axis.
class SphereCollider : public ColliderOf<SphereCollider> {
 public:
  GY_COMPONENT_NAME("SphereCollider")
  float radius = 0.5f;
  void fields(FieldVisitor& f) override;
  ShapeParams shape_params() const override;
};

}  // namespace gy
