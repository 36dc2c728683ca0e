#pragma once
// A bar whose handle shows and sets a position from 0 to 1, usually of a scroll view. Fields: the
// shared pressable fields (selectable.h) and
//   value             0..1 (0)
//   size              0..1, the handle's share of the bar (0.2)
//   number_of_steps   0 for any value, else the count of evenly spaced values (0)
//   direction         "left_to_right", "right_to_left", "bottom_to_top", "top_to_bottom"
//   handle            the handle object (default: a descendant named "Handle" or "handle"); its
//                     parent is the sliding area
//   on_change         calls, with the new value unless a call gives its own
#include <string>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct Scrollbar : ComponentOf<Scrollbar>, PointerHandler {
  GY_COMPONENT_NAME("Scrollbar")
  SelectableLook look;
  float value = 0;
  float size = 0.2f;
  int number_of_steps = 0;
  std::string direction = "left_to_right";
  ObjRef handle;
  UiEvent on_change;

  void fields(FieldVisitor& f) override {
    look.fields(f);
    f("value", value);
    f("size", size);
    f("number_of_steps", number_of_steps);
    f("direction", direction);
    f("handle", handle);
    f("on_change", on_change.calls);
  }

  void set_value(float v, bool notify = true);
  void refresh();

  bool takes_press() const override { return true; }
  bool takes_drag() const override { return true; }
  float drag_threshold() const override { return 0; }
  void pointer_down(const PointerEvent&) override;
  void pointer_up(const PointerEvent&) override;
  void drag(const PointerEvent&) override;

 private:
  float clamp_value(float v) const;
  void set_from_pointer(Vec2 screen);
};

}  // namespace gy::ui
