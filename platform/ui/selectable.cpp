/*
 * Picks the tint of a pressable widget's picture from its state, and looks through a panel's live,
 * enabled components for a press guard that is down.
 */
#include "platform/ui/selectable.h"

#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer.h"

namespace gy::ui {

void SelectableLook::apply(SceneObject& self) const {
  SceneObject* target = target_graphic ? target_graphic.get() : &self;
  Image* img = target->get<Image>();
  if (!img) return;
  // Disabled wins over pressed, even while a pointer holds the widget.
  img->tint = !interactable ? disabled_color : held > 0 ? pressed_color : normal_color;
}

bool press_guard_down(const SceneObject* panel) {
  if (!panel) return false;
  for (auto& c : panel->components())
    if (!c->dead_ && c->enabled)
      if (auto* g = dynamic_cast<const PressGuard*>(c.get()); g && g->guard_down()) return true;
  return false;
}

}  // namespace gy::ui
