/*
 * Maps a value between two limits to a place along a track and back. Pointer input becomes a 0 to
 * 1 fraction in set_from_pointer, then a clamped value in set_value, which moves the fill and
 * handle through refresh before it notifies listeners. Setting the value it already has does
 * nothing.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_rect.h"
#include "platform/ui/widget_util.h"

namespace gy::ui {

float Slider::clamp_value(float v) const {
  // The limits may be given in descending order, which std::clamp would not accept.
  const float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (whole_numbers) v = std::round(v);
  return v;
}

void Slider::set_value(float v, bool notify) {
  v = clamp_value(v);
  if (v == value) return;
  value = v;
  refresh();
  if (notify) on_change.invoke(obj(), Arg(value));
}

float Slider::normalized_value() const {
  if (max_value == min_value) return 0;
  // Descending limits work too, as both differences change sign: from 10 to 0, the value 7 gives
  // 0.3.
  return std::clamp((clamp_value(value) - min_value) / (max_value - min_value), 0.0f, 1.0f);
}

void Slider::set_normalized_value(float t, bool notify) {
  set_value(min_value + (max_value - min_value) * std::clamp(t, 0.0f, 1.0f), notify);
}

void Slider::refresh() {
  const Direction d = Direction::parse(direction);
  const int a = d.index();
  const float t = d.reversed ? 1 - normalized_value() : normalized_value();
  SceneObject* f = fill ? fill.get() : find_descendant(obj(), {"Fill", "fill"});
  SceneObject* h = handle ? handle.get() : find_descendant(obj(), {"Handle", "handle"});
  if (UiRect* r = f ? f->get<UiRect>() : nullptr) {
    // The fill grows from the starting end: at 0.3 it spans 0 to 0.3, or 0.7 to 1 when reversed.
    r->anchor_min[a] = d.reversed ? t : 0;
    r->anchor_max[a] = d.reversed ? 1 : t;
  }
  if (UiRect* r = h ? h->get<UiRect>() : nullptr) r->anchor_min[a] = r->anchor_max[a] = t;
}

void Slider::set_from_pointer(Vec2 p) {
  SceneObject* h = handle ? handle.get() : find_descendant(obj(), {"Handle", "handle"});
  SceneObject* f = fill ? fill.get() : find_descendant(obj(), {"Fill", "fill"});
  const SceneObject* track = h && h->parent() ? h->parent() : f && f->parent() ? f->parent() : object();
  const Rect r = screen_rect_of(track);
  const Direction d = Direction::parse(direction);
  const int a = d.index();
  if (r.size[a] <= 0) return;
  float t = std::clamp((p[a] - r.min[a]) / r.size[a], 0.0f, 1.0f);
  // Undoes the flip that refresh applies when it draws the handle.
  if (d.reversed) t = 1 - t;
  set_normalized_value(t);
}

void Slider::pointer_down(const PointerEvent& e) {
  if (!look.interactable) return;
  ++look.held;
  look.apply(obj());
  set_from_pointer(e.position);
}

void Slider::pointer_up(const PointerEvent&) {
  // A release counts even if the slider was disabled while held; one without a counted press is
  // ignored.
  if (look.held <= 0) return;
  --look.held;
  look.apply(obj());
}

void Slider::drag(const PointerEvent& e) {
  if (look.interactable && look.held > 0) set_from_pointer(e.position);
}

}  // namespace gy::ui
