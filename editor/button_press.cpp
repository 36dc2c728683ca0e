#include "editor/button_press.h"

#include "editor/ui_bridge.h"

namespace gy {

void anumator_reanimate::on_disable() {
  static const char* areas[] = {"elements/bodies", "elements/wheels", "elements/mechs",      "elements/waters",
                                "elements/flyes",  "elements/knifes", "elements/guns", "elements/catigories"};
  for (const char* a : areas)
    if (SceneObject* o = obj().find(a)) set_anchored_position(o, Vec2(-120, -203));
}

}  // namespace gy
