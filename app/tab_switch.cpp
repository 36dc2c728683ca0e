/*
 * Turns on the chosen page, turns the others off and recolours the tab buttons, pairing page and
 * button by their position.
 */
#include "app/tab_switch.h"

#include "platform/core/scene_object.h"
#include "platform/ui/image.h"

namespace gy {

void tab_switch::ShowPage(int index) {
  // An index out of range leaves the current page and colours as they are.
  if (index < 0 || static_cast<size_t>(index) >= pages.size()) return;
  shown = index;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->set_active(static_cast<int>(i) == index);
  // The tab buttons light up with their page.
  for (size_t i = 0; i < obj().child_count(); ++i) {
    SceneObject* tab = obj().child(i);
    const Color c = static_cast<int>(i) == index ? selected_color : idle_color;
    if (auto* img = tab->get<ui::Image>()) img->color = c;
  }
}

}  // namespace gy
