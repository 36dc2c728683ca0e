/*
 * When the component is disabled, puts each palette category area and the tab strip back at one
 * shared anchored position; an area not found is skipped.
 */
#include "editor/anumator_reanimate.h"

#include <string>

#include "editor/interface_paths.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/menu_image.h"

namespace gy {

void anumator_reanimate::on_disable() {
  auto put_back = [&](const std::string& area) {
    if (SceneObject* o = obj().find(area)) set_anchored_position(o, Vec2(-120, -203));
  };
  for (const char* c : kCategoryNames) put_back(std::string(ui_part::PanelPalette) + "/" + c);
  put_back(std::string(ui_part::PanelPaletteTabs));
}

}  // namespace gy
