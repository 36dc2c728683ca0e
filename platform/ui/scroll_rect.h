#pragma once
// A scroll view: a viewport (its own rectangle, which clips what lies outside it) and a content
// object that moves inside it, dragged by a finger or the mouse or turned by the mouse wheel.
// The position is normalised: horizontal 0 shows the content's left edge, 1 its right edge;
// vertical 1 shows its top, 0 its bottom. Fields:
//   content                          the moving object, a child of the viewport (default: a child
//                                    named "content", "Content" or "buttons", else the first child)
//   viewport                         the clipping object (default: the scroll view itself)
//   horizontal, vertical             which ways it scrolls (true, true)
//   horizontal_normalized_position   0..1 (0)
//   vertical_normalized_position     0..1 (1)
//   scroll_sensitivity               canvas units per wheel notch (40)
//   inertia                          keeps moving after a flick (true)
//   deceleration_rate                share of the speed left after a second (0.135)
//   clip                             hides content outside the viewport (true)
//   horizontal_scrollbar, vertical_scrollbar   Scrollbar objects kept in step both ways
//   on_value_changed                 calls, with the position (a 2-vector) unless a call gives its own
#include "platform/core/component.h"
#include "platform/ui/geometry.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct ScrollRect : ComponentOf<ScrollRect>, PointerHandler {
  GY_COMPONENT_NAME("ScrollRect")
  ObjRef content;
  ObjRef viewport;
  bool horizontal = true;
  bool vertical = true;
  float horizontal_normalized_position = 0;
  float vertical_normalized_position = 1;
  float scroll_sensitivity = 40;
  bool inertia = true;
  float deceleration_rate = 0.135f;
  bool clip = true;
  ObjRef horizontal_scrollbar;
  ObjRef vertical_scrollbar;
  UiEvent on_value_changed;

  void fields(FieldVisitor& f) override {
    f("content", content);
    f("viewport", viewport);
    f("horizontal", horizontal);
    f("vertical", vertical);
    f("horizontal_normalized_position", horizontal_normalized_position);
    f("vertical_normalized_position", vertical_normalized_position);
    f("scroll_sensitivity", scroll_sensitivity);
    f("inertia", inertia);
    f("deceleration_rate", deceleration_rate);
    f("clip", clip);
    f("horizontal_scrollbar", horizontal_scrollbar);
    f("vertical_scrollbar", vertical_scrollbar);
    f("on_value_changed", on_value_changed.calls);
  }

  Vec2 normalized_position() const { return Vec2(horizontal_normalized_position, vertical_normalized_position); }
  void set_normalized_position(Vec2 p, bool notify = true);
  void set_horizontal_normalized_position(float x) { set_normalized_position(Vec2(x, vertical_normalized_position)); }
  void set_vertical_normalized_position(float y) { set_normalized_position(Vec2(horizontal_normalized_position, y)); }
  void stop_movement() { velocity_ = Vec2(0); }

  SceneObject* content_object() const;
  SceneObject* viewport_object() const;
  // Puts the content where the position says, given the viewport's rectangle in its own units
  // (the interface calls it while laying the content out). Returns the content's new rectangle.
  void place_content(const Rect& view_local);
  // How far the content reaches beyond the viewport on each axis (canvas units, >= 0).
  Vec2 hidden_size() const { return hidden_; }

  void update(float dt) override;
  void start() override;

  bool takes_drag() const override { return true; }
  void drag_begin(const PointerEvent&) override;
  void drag(const PointerEvent&) override;
  void drag_end(const PointerEvent&) override;
  bool takes_scroll() const override { return true; }
  void scroll(Vec2 notches) override;

 private:
  void move_by(Vec2 canvas_units, bool notify = true);
  void sync_scrollbars();
  Vec2 hidden_{0};
  Vec2 view_share_{1};  // viewport size / content size, for the bars' handles
  Vec2 velocity_{0};  // canvas units per second
  Vec2 units_per_pixel_{1};
  bool dragging_ = false;
};

}  // namespace gy::ui
