#pragma once
// A pressable button. Events: press (pointer down on it), release (that pointer up, wherever it
// is), click (released over it). Each event runs its C++ listeners and its configured calls
// (see ui_event.h). Fields: the shared pressable fields (selectable.h) and
//   on_press, on_release, on_click   lists of calls
#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct Button : ComponentOf<Button>, PointerHandler {
  GY_COMPONENT_NAME("Button")
  SelectableLook look;
  UiEvent on_press, on_release, on_click;

  void fields(FieldVisitor& f) override {
    look.fields(f);
    f("on_press", on_press.calls);
    f("on_release", on_release.calls);
    f("on_click", on_click.calls);
  }

  bool takes_press() const override { return true; }
  void pointer_down(const PointerEvent&) override;
  void pointer_up(const PointerEvent&) override;
  void pointer_click(const PointerEvent&) override;
  void on_disable() override;
};

}  // namespace gy::ui
