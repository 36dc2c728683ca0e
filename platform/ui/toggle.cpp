/*
 * Flips a switch on a click and shows its state through the check mark's image alpha and its
 * text's hidden flag.
 */
#include "platform/ui/toggle.h"

#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/widget_util.h"

namespace gy::ui {

void Toggle::set_is_on(bool on, bool notify) {
  // An unchanged state ends here, so a receiver that sets the same value again starts no loop.
  if (is_on == on) return;
  is_on = on;
  refresh();
  if (notify) on_change.invoke(obj(), Arg(is_on));
}

void Toggle::refresh() {
  SceneObject* g = graphic ? graphic.get() : find_descendant(obj(), {"Checkmark", "checkmark"});
  if (!g) return;
  if (auto* img = g->get<Image>()) img->tint.a = is_on ? 1.0f : 0.0f;
  if (auto* t = g->get<Text>()) t->hidden = !is_on;
}

void Toggle::pointer_down(const PointerEvent&) {
  if (!look.interactable) return;
  ++look.held;
  look.apply(obj());
}

void Toggle::pointer_up(const PointerEvent&) {
  // A release without a counted press leaves the count alone.
  if (look.held <= 0) return;
  --look.held;
  look.apply(obj());
}

void Toggle::pointer_click(const PointerEvent&) {
  if (look.interactable && is_active_and_enabled()) set_is_on(!is_on);
}

}  // namespace gy::ui
