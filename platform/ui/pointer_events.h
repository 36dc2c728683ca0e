#pragma once
// Hears every press that lands on this object or anything below it, whichever widget takes the
// press (a panel that must know that a finger is on it, like the editor panel's press guard):
//   on_press     calls when a pointer goes down on or below the object
//   on_release   calls when that pointer goes up (or is cancelled), wherever it is then
#include "platform/core/component.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct PointerEvents : ComponentOf<PointerEvents> {
  GY_COMPONENT_NAME("PointerEvents")
  UiEvent on_press, on_release;

  void fields(FieldVisitor& f) override {
    f("on_press", on_press.calls);
    f("on_release", on_release.calls);
  }
};

// Hides what its children draw outside its rectangle, and keeps the pointer from reaching it there.
struct RectMask : ComponentOf<RectMask> {
  GY_COMPONENT_NAME("RectMask")
};

}  // namespace gy::ui
