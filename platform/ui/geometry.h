#pragma once
// Rectangles and the scale-and-offset transform of the interface. Screen rectangles are in pixels
// with the origin at the bottom-left corner of the window, y up.
#include <algorithm>

#include "platform/core/math.h"

namespace gy::ui {

struct Rect {
  Vec2 min{0};
  Vec2 size{0};

  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y; }
  bool empty() const { return size.x <= 0 || size.y <= 0; }
  Rect intersect(const Rect& o) const {
    const Vec2 lo = glm::max(min, o.min), hi = glm::min(max(), o.max());
    return Rect{lo, glm::max(hi - lo, Vec2(0))};
  }
  bool operator==(const Rect&) const = default;
};

// screen = origin + scale * local
struct Xform {
  Vec2 origin{0};
  Vec2 scale{1};
  Vec2 apply(Vec2 p) const { return origin + scale * p; }
  Vec2 inverse(Vec2 p) const { return (p - origin) / scale; }
  Rect apply(const Rect& r) const {
    Vec2 a = apply(r.min), b = apply(r.max());
    return Rect{glm::min(a, b), glm::abs(b - a)};
  }
};

}  // namespace gy::ui
