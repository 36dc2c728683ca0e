/*
 * Turns pointer events into look updates and event calls, counting held presses so that a release
 * needs an earlier press.
 */
#include "platform/ui/button.h"

#include "platform/core/scene_object.h"

namespace gy::ui {

void Button::pointer_down(const PointerEvent&) {
  if (!look.interactable) return;
  ++look.held;
  look.apply(obj());
  on_press.invoke(obj());
}

void Button::pointer_up(const PointerEvent&) {
  // Only a press this button took gets its release.
  if (look.held <= 0) return;
  --look.held;
  // A destroyed object still gets its release event, but no look update.
  if (!object()->destroyed()) look.apply(obj());
  on_release.invoke(obj());
}

void Button::pointer_click(const PointerEvent&) {
  if (look.interactable && is_active_and_enabled()) on_click.invoke(obj());
}

void Button::on_disable() { look.apply(obj()); }

}  // namespace gy::ui
