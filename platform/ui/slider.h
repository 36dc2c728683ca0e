#pragma once
// A value picked by dragging along a track. Fields: the shared pressable fields (selectable.h) and
//   value, min_value, max_value   (0, 0, 1)
//   whole_numbers                 rounds the value (false)
//   direction                     "left_to_right", "right_to_left", "bottom_to_top", "top_to_bottom"
//   fill                          object stretched from the start to the value (default: a
//                                 descendant named "Fill" or "fill")
//   handle                        object placed at the value (default: "Handle" or "handle")
//   on_change                     calls, with the new value unless a call gives its own
// The track is the handle's parent (or the fill's, or the slider itself).
#include <string>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct Slider : ComponentOf<Slider>, PointerHandler {
  GY_COMPONENT_NAME("Slider")
  SelectableLook look;
  float value = 0;
  float min_value = 0;
  float max_value = 1;
  bool whole_numbers = false;
  std::string direction = "left_to_right";
  ObjRef fill;
  ObjRef handle;
  UiEvent on_change;

  void fields(FieldVisitor& f) override {
    look.fields(f);
    f("value", value);
    f("min_value", min_value);
    f("max_value", max_value);
    f("whole_numbers", whole_numbers);
    f("direction", direction);
    f("fill", fill);
    f("handle", handle);
    f("on_change", on_change.calls);
  }

  // Clamps (and rounds) the value; the change event runs when it changes and `notify` is set.
  void set_value(float v, bool notify = true);
  float normalized_value() const;
  void set_normalized_value(float t, bool notify = true);
  // Places the fill and the handle (the interface calls it before laying them out).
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
