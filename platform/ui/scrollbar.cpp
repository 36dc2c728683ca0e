/*
 * Turns pointer positions into a value from 0 to 1 and shows it by moving the handle's anchors
 * within its parent. Presses and drags go through set_from_pointer to set_value, which snaps the
 * value, calls refresh and then tells listeners; an unchanged value skips the last two.
 */
#include "platform/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_rect.h"
#include "platform/ui/widget_util.h"

namespace gy::ui {

float Scrollbar::clamp_value(float v) const {
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, 0.0f, 1.0f);
  if (number_of_steps > 1) {
    const float steps = static_cast<float>(number_of_steps - 1);
    // Five steps give quarters: 0.3 becomes 1.2, rounds to 1 and returns 0.25.
    v = std::round(v * steps) / steps;
  }
  return v;
}

void Scrollbar::set_value(float v, bool notify) {
  v = clamp_value(v);
  if (v == value) return;
  value = v;
  refresh();
  if (notify) on_change.invoke(obj(), Arg(value));
}

void Scrollbar::refresh() {
  SceneObject* h = handle ? handle.get() : find_descendant(obj(), {"Handle", "handle"});
  UiRect* r = h ? h->get<UiRect>() : nullptr;
  if (!r) return;
  const Direction d = Direction::parse(direction);
  const int a = d.index();
  const float s = std::clamp(size, 0.0f, 1.0f);
  // The handle travels only the part it leaves free: value 0.5 with size 0.2 spans 0.4 to 0.6.
  float lo = clamp_value(value) * (1 - s);
  if (d.reversed) lo = 1 - s - lo;
  r->anchor_min[a] = lo;
  r->anchor_max[a] = lo + s;
}

void Scrollbar::set_from_pointer(Vec2 p) {
  SceneObject* h = handle ? handle.get() : find_descendant(obj(), {"Handle", "handle"});
  const Rect area = screen_rect_of(h && h->parent() ? h->parent() : object());
  const Direction d = Direction::parse(direction);
  const int a = d.index();
  const float s = std::clamp(size, 0.0f, 1.0f);
  // A handle that fills the bar has no travel, and 1 - s would divide by zero.
  if (area.size[a] <= 0 || s >= 1) return;
  // The handle's centre follows the pointer.
  float t = ((p[a] - area.min[a]) / area.size[a] - s * 0.5f) / (1 - s);
  if (d.reversed) t = 1 - t;
  set_value(t);
}

void Scrollbar::pointer_down(const PointerEvent& e) {
  if (!look.interactable) return;
  ++look.held;
  look.apply(obj());
  set_from_pointer(e.position);
}

void Scrollbar::pointer_up(const PointerEvent&) {
  // Interactable is not asked here, so a bar disabled while held still counts its release.
  if (look.held <= 0) return;
  --look.held;
  look.apply(obj());
}

void Scrollbar::drag(const PointerEvent& e) {
  if (look.interactable && look.held > 0) set_from_pointer(e.position);
}

}  // namespace gy::ui
