#include "editor/load_button.h"

#include "editor/ui_bridge.h"
#include "platform/core/scene.h"

namespace gy {

void load_button::on_create() {
  cam = scene().find_with_tag("MainCamera");
  if (user_mechs) firebase_manager = scene().find_with_tag("firebase");
}

void load_button::SendLoad() {
  if (user_mechs) {
    if (firebase_manager) firebase_manager->send("LoadApparat", get_text(obj().find("name")));
  } else if (cam) {
    cam->send("Loading", target_file);
  }
}

void load_button::SendRemove() {
  if (cam) cam->send("Remove", target_file);
  scene().remove(&obj());
}

}  // namespace gy
