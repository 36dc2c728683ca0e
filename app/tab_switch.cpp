#include "app/tab_switch.h"

#include "platform/core/scene_object.h"

namespace gy {

void tab_switch::ShowPage(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pages.size()) return;
  shown = index;
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->set_active(static_cast<int>(i) == index);
  // The tab buttons light up with their page.
  for (size_t i = 0; i < obj().child_count(); ++i) obj().child(i)->send("SetSelected", static_cast<int>(i) == index);
}

}  // namespace gy
