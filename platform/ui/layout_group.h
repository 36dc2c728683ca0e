#pragma once
// Places the active children (those with a UiRect) one after another, from the top-left corner:
//   direction          "vertical" (top to bottom), "horizontal" (left to right) or "grid" (rows
//                      left to right, top to bottom) ("vertical")
//   padding            canvas units around the children (0)
//   spacing            canvas units between columns (x) and rows (y) ((0, 0))
//   cell_size          the size every child gets; 0 on an axis keeps the child's own size ((0, 0))
//   constraint_count   grid columns; 0 fits as many as the width allows (0)
//   center             centres the children across the direction (rows of a grid too) (true)
//   fit_content        grows or shrinks the object along the direction to hold its children
//                      (for the content of a scroll view) (false)
#include <string>

#include "platform/core/component.h"
#include "platform/ui/geometry.h"

namespace gy::ui {

struct UiRect;

struct LayoutGroup : ComponentOf<LayoutGroup> {
  GY_COMPONENT_NAME("LayoutGroup")
  std::string direction = "vertical";
  float padding = 0;
  Vec2 spacing{0};
  Vec2 cell_size{0};
  int constraint_count = 0;
  bool center = true;
  bool fit_content = false;

  void fields(FieldVisitor& f) override {
    f("direction", direction);
    f("padding", padding);
    f("spacing", spacing);
    f("cell_size", cell_size);
    f("constraint_count", constraint_count);
    f("center", center);
    f("fit_content", fit_content);
  }

  // Resizes `own` to hold the children (when fit_content), given the parent's rectangle.
  void fit(UiRect& own, const Rect& parent_local);
  // Anchors and places each child in a rectangle of this size (own units).
  void arrange(const Rect& own_local);

 private:
  int columns(float width, Vec2 cell) const;
};

}  // namespace gy::ui
