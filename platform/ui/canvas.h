#pragma once
// The root of one interface tree. It covers the whole window and scales with it: the layout is
// written for `reference_resolution` and the scale blends the width and height ratios
// (`match` 0: follow the width, 1: follow the height, 0.5 halfway, on a log scale so that
// doubling one and halving the other cancel out). Canvases draw in `sort_order`, then scene order.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace gy::ui {

struct Canvas : ComponentOf<Canvas> {
  GY_COMPONENT_NAME("Canvas")
  Vec2 reference_resolution{1280, 720};  // canvas units
  float match = 0.5f;                    // 0 width .. 1 height
  int sort_order = 0;
  bool scale_with_screen = true;         // false: a fixed `scale_factor`
  float scale_factor = 1;                // pixels per canvas unit when not scaling

  void fields(FieldVisitor& f) override {
    f("reference_resolution", reference_resolution);
    f("match", match);
    f("sort_order", sort_order);
    f("scale_with_screen", scale_with_screen);
    f("scale_factor", scale_factor);
  }

  // Pixels per canvas unit on a screen of this size.
  float scale_for(Vec2 screen) const;
};

}  // namespace gy::ui
