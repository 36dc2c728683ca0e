#pragma once
// An axis-aligned box, shared by the renderer (mesh bounds) and the physics (collider bounds).
// An empty box (no point added) has min > max.
#include "platform/core/math.h"

namespace gy {

struct Bounds {
  Vec3 min{1e30f};
  Vec3 max{-1e30f};

  static Bounds from_center_size(Vec3 center, Vec3 size) { return {center - size * 0.5f, center + size * 0.5f}; }
  bool empty() const { return min.x > max.x; }
  Vec3 center() const { return empty() ? Vec3(0) : (min + max) * 0.5f; }
  Vec3 size() const { return empty() ? Vec3(0) : max - min; }
  Vec3 extents() const { return size() * 0.5f; }
  void encapsulate(Vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void encapsulate(const Bounds& b) {
    if (!b.empty()) encapsulate(b.min), encapsulate(b.max);
  }
  bool contains(Vec3 p, float eps = 1e-4f) const {
    return glm::all(glm::greaterThanEqual(p, min - eps)) && glm::all(glm::lessThanEqual(p, max + eps));
  }
  bool intersects(const Bounds& o) const {
    return !empty() && !o.empty() && glm::all(glm::lessThanEqual(min, o.max)) &&
           glm::all(glm::greaterThanEqual(max, o.min));
  }
  // The box around this box's eight corners after `m`.
  Bounds transformed(const Mat4& m) const {
    if (empty()) return {};
    Bounds out;
    for (int i = 0; i < 8; ++i) {
      const Vec3 c((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
      out.encapsulate(Vec3(m * Vec4(c, 1)));
    }
    return out;
  }
};

}  // namespace gy
