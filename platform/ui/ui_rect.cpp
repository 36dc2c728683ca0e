/*
 * Places a child by its anchors: in a parent 200 wide from 0, the default fields give 50 to 150.
 */
#include "platform/ui/ui_rect.h"

namespace gy::ui {

Rect UiRect::rect_in_parent(const Rect& parent) const {
  const Vec2 a0 = parent.min + parent.size * anchor_min;
  const Vec2 a1 = parent.min + parent.size * anchor_max;
  const Vec2 size = (a1 - a0) + size_delta;
  const Vec2 pivot_pos = a0 + (a1 - a0) * pivot + anchored_position;
  return Rect{pivot_pos - size * pivot, size};
}

}  // namespace gy::ui
