#pragma once
// Small lookups the widgets share.
#include <initializer_list>
#include <string_view>

#include "platform/core/scene_object.h"
#include "platform/ui/ui_rect.h"

namespace gy::ui {

// The first object below `root` (depth first, inactive ones too) with one of these names.
inline SceneObject* find_descendant(const SceneObject& root, std::initializer_list<std::string_view> names) {
  for (auto& c : root.children()) {
    if (c->destroyed()) continue;
    for (auto n : names)
      if (c->name == n) return c.get();
  }
  for (auto& c : root.children())
    if (!c->destroyed())
      if (SceneObject* f = find_descendant(*c, names)) return f;
  return nullptr;
}

// The laid-out screen rectangle of `o`, or of its nearest ancestor that has one.
inline Rect screen_rect_of(const SceneObject* o) {
  for (; o; o = o->parent())
    if (auto* r = o->get<UiRect>(); r && r->laid_out()) return r->rect();
  return Rect{};
}

enum class Axis { Horizontal, Vertical };

// "left_to_right" (default), "right_to_left", "bottom_to_top", "top_to_bottom".
struct Direction {
  Axis axis = Axis::Horizontal;
  bool reversed = false;
  static Direction parse(std::string_view s) {
    if (s == "right_to_left") return {Axis::Horizontal, true};
    if (s == "bottom_to_top") return {Axis::Vertical, false};
    if (s == "top_to_bottom") return {Axis::Vertical, true};
    return {Axis::Horizontal, false};
  }
  int index() const { return axis == Axis::Horizontal ? 0 : 1; }
};

}  // namespace gy::ui
