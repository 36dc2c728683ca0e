#pragma once
// A switch: a click flips it. Fields: the shared pressable fields (selectable.h) and
//   is_on       bool (false)
//   graphic     the check mark object, shown while on (default: a descendant named "Checkmark"
//               or "checkmark")
//   on_change   calls, with the new state as the argument unless a call gives its own
#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace gy::ui {

struct Toggle : ComponentOf<Toggle>, PointerHandler {
  GY_COMPONENT_NAME("Toggle")
  SelectableLook look;
  bool is_on = false;
  ObjRef graphic;
  UiEvent on_change;

  void fields(FieldVisitor& f) override {
    look.fields(f);
    f("is_on", is_on);
    f("graphic", graphic);
    f("on_change", on_change.calls);
  }

  // Sets the state; the change event runs when it changes and `notify` is set.
  void set_is_on(bool on, bool notify = true);
  // Shows the check mark as the state says (the interface calls it every layout).
  void refresh();

  bool takes_press() const override { return true; }
  void pointer_down(const PointerEvent&) override;
  void pointer_up(const PointerEvent&) override;
  void pointer_click(const PointerEvent&) override;
};

}  // namespace gy::ui
