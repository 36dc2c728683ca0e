#include "app/app_components.h"

#include "app/palette_view.h"
#include "app/tab_switch.h"

namespace gy {

void register_app_components(ComponentRegistry& r) {
  register_component<tab_switch>(r);
  register_component<palette_view>(r);
}

}  // namespace gy
