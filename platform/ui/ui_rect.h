#pragma once
// The rectangle of an interface object, anchored in its parent's rectangle:
//   anchor_min, anchor_max   fractions (0..1) of the parent's rectangle where the corners are
//                            anchored; equal anchors pin a point, different ones stretch
//   pivot                    fraction of the own rectangle that anchored_position places
//   anchored_position        offset of the pivot from the anchor point, canvas units
//   size_delta               size added to the anchored span, canvas units (the plain size when
//                            both anchors are equal)
// The object's local scale (x, y) scales it about its pivot. The interface lays the rectangle out
// each frame; rect() is the result in screen pixels.
#include "platform/core/component.h"
#include "platform/ui/geometry.h"

namespace gy::ui {

struct UiRect : ComponentOf<UiRect> {
  GY_COMPONENT_NAME("UiRect")
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchored_position{0};
  Vec2 size_delta{100, 100};

  void fields(FieldVisitor& f) override {
    f("anchor_min", anchor_min);
    f("anchor_max", anchor_max);
    f("pivot", pivot);
    f("anchored_position", anchored_position);
    f("size_delta", size_delta);
  }

  // Sets both anchors.
  void set_anchors(Vec2 min, Vec2 max) {
    anchor_min = min;
    anchor_max = max;
  }
  // Stretches over the whole parent with the given margins (canvas units).
  void stretch(float margin = 0) {
    anchor_min = Vec2(0);
    anchor_max = Vec2(1);
    anchored_position = Vec2(0);
    size_delta = Vec2(-2 * margin);
  }

  // Layout results (valid after the interface's layout; `laid_out` false for hidden objects).
  const Rect& rect() const { return screen_; }           // screen pixels
  const Rect& local_rect() const { return local_; }      // own units, pivot at the origin
  const Xform& to_screen() const { return xform_; }      // local units -> screen pixels
  Vec2 size() const { return local_.size; }              // canvas units
  bool laid_out() const { return laid_out_; }
  // A screen point as a point of this rectangle's own units, relative to its pivot (where a child
  // anchored at the pivot with that anchored_position would sit).
  Vec2 screen_to_local(Vec2 screen) const { return xform_.inverse(screen); }

  // The rectangle in the parent's local units for a parent rectangle `parent` (the layout rule).
  Rect rect_in_parent(const Rect& parent) const;
  void set_layout(const Rect& local, const Xform& xf, const Rect& screen) {
    local_ = local;
    xform_ = xf;
    screen_ = screen;
    laid_out_ = true;
  }
  void clear_layout() { laid_out_ = false; }

 private:
  Rect local_, screen_;
  Xform xform_;
  bool laid_out_ = false;
};

}  // namespace gy::ui
