#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace gy {

// On a block template: the direction its palette picture looks in, in the block's own space, for
// blocks that read best from another side (a wheel seen along its axle).
struct palette_view : ComponentOf<palette_view> {
  GY_COMPONENT_NAME("palette_view")
  Vec3 forward{-0.55f, -0.5f, 1.0f};
  void fields(FieldVisitor& f) override { f("forward", forward); }
};

}  // namespace gy
