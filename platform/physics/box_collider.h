#pragma once
#include "platform/physics/collider.h"

namespace gy {

// A box of `size` (object space, before scale) centred on `center`.
class BoxCollider : public ColliderOf<BoxCollider> {
 public:
  GY_COMPONENT_NAME("BoxCollider")
  Vec3 size{1};
  void fields(FieldVisitor& f) override;
  ShapeParams shape_params() const override;
};

}  // namespace gy
