#pragma once
// A line strip drawn as a flat ribbon that always faces the camera (lightning arcs, ropes, aim
// lines). Its width and colour run from the first point to the last.
#include <span>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace gy {

struct LineRenderer : ComponentOf<LineRenderer> {
  GY_COMPONENT_NAME("LineRenderer")

  std::vector<Vec3> positions;
  float width = 0.1f;
  float end_width = -1;  // below zero: the same as width
  Color color{1, 1, 1, 1};
  Color end_color{-1, -1, -1, -1};  // any component below zero: the same as color
  bool world_space = true;          // false: positions are in the object's own space
  bool additive = true;             // glow (added) or plain (blended by alpha)
  bool loop = false;                // join the last point back to the first

  void fields(FieldVisitor& f) override {
    f("positions", positions);
    f("width", width);
    f("end_width", end_width);
    f("color", color);
    f("end_color", end_color);
    f("world_space", world_space);
    f("additive", additive);
    f("loop", loop);
  }

  int position_count() const { return static_cast<int>(positions.size()); }
  void set_position_count(int n) { positions.resize(n > 0 ? static_cast<size_t>(n) : 0, Vec3(0)); }
  void set_position(int i, Vec3 p) {
    if (i >= 0 && i < position_count()) positions[static_cast<size_t>(i)] = p;
  }
  void set_positions(std::span<const Vec3> ps) { positions.assign(ps.begin(), ps.end()); }
  float width_at(float t) const { return width + ((end_width < 0 ? width : end_width) - width) * t; }
  Color color_at(float t) const;
};

}  // namespace gy
