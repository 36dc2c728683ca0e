/*
 * Keeps a scroll position from 0 to 1 on both axes and turns it into the content's place inside
 * the viewport. Drags, wheel turns and leftover speed go through move_by, which converts canvas
 * units to that scale and hands over to set_normalized_position, where bars and listeners are
 * told. place_content applies the position and also measures the hidden size that move_by divides
 * by, so until it has run those inputs move nothing.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/widget_util.h"

namespace gy::ui {

SceneObject* ScrollRect::viewport_object() const { return viewport ? viewport.get() : object(); }

SceneObject* ScrollRect::content_object() const {
  if (content) return content.get();
  SceneObject* view = viewport_object();
  if (!view) return nullptr;
  for (auto n : {"content", "Content", "buttons"})
    if (SceneObject* c = view->find(n)) return c;
  return view->child_count() > 0 ? view->child(0) : nullptr;
}

void ScrollRect::set_normalized_position(Vec2 p, bool notify) {
  p = glm::clamp(p, Vec2(0), Vec2(1));
  // Infinities were clamped to an end above, so this stops NaN, which would otherwise spread into
  // the layout.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (p == normalized_position()) return;
  horizontal_normalized_position = p.x;
  vertical_normalized_position = p.y;
  sync_scrollbars();
  if (notify) on_value_changed.invoke(obj(), Arg(p));
}

// With a viewport from 0 to 100 and content 300 tall, 200 is hidden; position 1 puts the content's
// bottom edge at -200 and 0.25 puts it at -50.
void ScrollRect::place_content(const Rect& view) {
  SceneObject* c = content_object();
  UiRect* r = c ? c->get<UiRect>() : nullptr;
  if (!r) return;
  const Rect now = r->rect_in_parent(view);
  hidden_ = glm::max(now.size - view.size, Vec2(0));
  const Vec2 share = glm::clamp(view.size / glm::max(now.size, Vec2(1e-3f)), Vec2(0), Vec2(1));
  if (share != view_share_) {
    view_share_ = share;
    sync_scrollbars();
  }
  // An axis that fits and does not scroll keeps its present place.
  Vec2 want = now.min;
  // Horizontal 0 puts the content's left edge on the viewport's; vertical 1 its top edge on the top.
  if (hidden_.x > 0) want.x = view.min.x - horizontal_normalized_position * hidden_.x;
  else if (horizontal) want.x = view.min.x;
  if (hidden_.y > 0) want.y = view.min.y - vertical_normalized_position * hidden_.y;
  else if (vertical) want.y = view.max().y - now.size.y;
  r->anchored_position += want - now.min;
}

// Content moving right or up uncovers its left or lower part, so the position falls: 50 units up
// with 200 hidden takes off 0.25.
void ScrollRect::move_by(Vec2 d, bool notify) {
  Vec2 p = normalized_position();
  if (horizontal && hidden_.x > 0) p.x -= d.x / hidden_.x;
  if (vertical && hidden_.y > 0) p.y -= d.y / hidden_.y;
  set_normalized_position(p, notify);
}

void ScrollRect::drag_begin(const PointerEvent&) {
  dragging_ = true;
  velocity_ = Vec2(0);
  // Pixels to canvas units, from the viewport's layout.
  if (SceneObject* v = viewport_object())
    if (UiRect* r = v->get<UiRect>(); r && r->laid_out()) units_per_pixel_ = 1.0f / r->to_screen().scale;
}

void ScrollRect::drag(const PointerEvent& e) {
  const Vec2 d = e.delta * units_per_pixel_;
  move_by(d);
  const float dt = object()->scene() ? object()->scene()->clock().unscaled_delta : 0;
  // Averaging with the last speed evens out jerky moves: from rest, a steady 600 units a second
  // reads 300, then 450.
  if (dt > 0) velocity_ = glm::mix(velocity_, d / dt, 0.5f);
}

void ScrollRect::drag_end(const PointerEvent&) {
  dragging_ = false;
  if (!inertia) velocity_ = Vec2(0);
}

void ScrollRect::scroll(Vec2 notches) {
  // The wheel turned toward the user moves down the list.
  move_by(Vec2(-notches.x, -notches.y) * scroll_sensitivity);
}

void ScrollRect::update(float) {
  if (dragging_ || velocity_ == Vec2(0)) return;
  const float dt = object()->scene() ? object()->scene()->clock().unscaled_delta : 0;
  if (dt <= 0) return;
  const Vec2 before = normalized_position();
  move_by(velocity_ * dt);
  // The power makes the slowdown independent of frame rate: at 0.135, half a second leaves about
  // 0.37 and two halves leave 0.135.
  velocity_ *= std::pow(std::clamp(deceleration_rate, 0.0f, 1.0f), dt);
  // No change in position means there is nowhere left to go that way.
  if (glm::length(velocity_) < 1 || normalized_position() == before) velocity_ = Vec2(0);
}

void ScrollRect::start() {
  // The bars move the view too. The listener holds the view by reference so a removed view is
  // simply skipped.
  ObjRef self(object());
  auto hook = [self](ObjRef bar_obj, bool vertical_bar) {
    Scrollbar* bar = bar_obj ? bar_obj->get<Scrollbar>() : nullptr;
    if (!bar) return;
    bar->on_change.add_listener([self, vertical_bar](const Arg& a) {
      ScrollRect* s = self ? self->get<ScrollRect>() : nullptr;
      if (!s) return;
      Vec2 p = s->normalized_position();
      (vertical_bar ? p.y : p.x) = a.as_float();
      s->set_normalized_position(p);
    });
  };
  hook(horizontal_scrollbar, false);
  hook(vertical_scrollbar, true);
  sync_scrollbars();
}

void ScrollRect::sync_scrollbars() {
  if (Scrollbar* b = horizontal_scrollbar ? horizontal_scrollbar->get<Scrollbar>() : nullptr) {
    // The size goes first because set_value may redraw the handle from it. No notice is sent, or
    // the bar would call back into the view.
    b->size = view_share_.x;
    b->set_value(horizontal_normalized_position, false);
  }
  if (Scrollbar* b = vertical_scrollbar ? vertical_scrollbar->get<Scrollbar>() : nullptr) {
    b->size = view_share_.y;
    b->set_value(vertical_normalized_position, false);
  }
}

}  // namespace gy::ui
