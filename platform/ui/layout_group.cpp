/*
 * Stacks child rectangles in a column, row or grid by rewriting their anchors, size and position.
 * fit sizes the group itself along its direction and arrange places the children; both take the
 * same active children and the same size_of and columns results, so the space reserved matches the
 * space used. A grid takes its cell size from the first child on any axis where cell_size is 0.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/ui/ui_rect.h"

namespace gy::ui {

namespace {

std::vector<UiRect*> placed_children(const SceneObject& o) {
  std::vector<UiRect*> out;
  for (auto& c : o.children())
    if (c->active_self() && !c->destroyed())
      if (auto* r = c->get<UiRect>()) out.push_back(r);
  return out;
}

// Reads size_delta as the child's full size, which holds once arrange has pinned both anchors to
// one point.
Vec2 size_of(const UiRect& r, Vec2 cell) {
  return Vec2(cell.x > 0 ? cell.x : r.size_delta.x, cell.y > 0 ? cell.y : r.size_delta.y);
}

}  // namespace

int LayoutGroup::columns(float width, Vec2 cell) const {
  if (constraint_count > 0) return constraint_count;
  // A row of n cells has n - 1 gaps, so one gap is added to the width before dividing. Width 320,
  // padding 10, cell 90 and gap 10 give 310 / 100, so 3 columns. The small term added before
  // rounding keeps an exact fit from losing a column to float error.
  const float fit = (width - 2 * padding + spacing.x) / std::max(1e-3f, cell.x + spacing.x);
  return std::max(1, static_cast<int>(std::floor(fit + 1e-4f)));
}

void LayoutGroup::fit(UiRect& own, const Rect& parent_local) {
  if (!fit_content) return;
  const auto kids = placed_children(obj());
  const Rect now = own.rect_in_parent(parent_local);
  const int n = static_cast<int>(kids.size());
  float need = 2 * padding;
  int axis = 1;
  if (direction == "horizontal") {
    axis = 0;
    for (UiRect* k : kids) need += size_of(*k, cell_size).x;
    if (n > 1) need += spacing.x * static_cast<float>(n - 1);
  } else if (direction == "grid") {
    const Vec2 cell = n > 0 ? size_of(*kids[0], cell_size) : cell_size;
    // Rounds up to whole rows: 7 children in 3 columns give (7 + 2) / 3 = 3.
    const int rows = n == 0 ? 0 : (n + columns(now.size.x, cell) - 1) / columns(now.size.x, cell);
    need += static_cast<float>(rows) * cell.y + static_cast<float>(std::max(0, rows - 1)) * spacing.y;
  } else {
    for (UiRect* k : kids) need += size_of(*k, cell_size).y;
    if (n > 1) need += spacing.y * static_cast<float>(n - 1);
  }
  // Corrects by the difference: a need of 200 against a current 150 adds 50, and a smaller need
  // shrinks the object.
  own.size_delta[axis] += need - now.size[axis];
}

void LayoutGroup::arrange(const Rect& own) {
  const auto kids = placed_children(obj());
  if (kids.empty()) return;
  const Vec2 W = own.size;
  auto place = [](UiRect& r, Vec2 top_left, Vec2 size) {
    r.anchor_min = r.anchor_max = Vec2(0, 1);
    r.size_delta = size;
    // `top_left` is measured downwards while y grows upwards, hence the minus sign. A 100 by 40
    // child with a central pivot at (10, 20) gets position (60, -40).
    r.anchored_position = Vec2(top_left.x + size.x * r.pivot.x, -(top_left.y + size.y * (1 - r.pivot.y)));
  };
  if (direction == "grid") {
    const Vec2 cell = size_of(*kids[0], cell_size);
    const int cols = columns(W.x, cell);
    const float row_w = static_cast<float>(cols) * cell.x + static_cast<float>(cols - 1) * spacing.x;
    // A row wider than the group starts at the padding and overflows to the right only.
    const float left = center ? std::max(padding, (W.x - row_w) * 0.5f) : padding;
    for (size_t i = 0; i < kids.size(); ++i) {
      const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
      place(*kids[i], Vec2(left + static_cast<float>(col) * (cell.x + spacing.x),
                           padding + static_cast<float>(row) * (cell.y + spacing.y)), cell);
    }
    return;
  }
  const bool across = direction == "horizontal";
  float cursor = padding;
  for (UiRect* k : kids) {
    const Vec2 s = size_of(*k, cell_size);
    if (across) {
      place(*k, Vec2(cursor, center ? (W.y - s.y) * 0.5f : padding), s);
      cursor += s.x + spacing.x;
    } else {
      place(*k, Vec2(center ? (W.x - s.x) * 0.5f : padding, cursor), s);
      cursor += s.y + spacing.y;
    }
  }
}

}  // namespace gy::ui
