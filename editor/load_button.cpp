/*
 * Turns a click on a list row into a message: shared rows send their displayed name to the online
 * controller, local rows send target_file to the main camera.
 */
#include "editor/load_button.h"

#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "platform/core/scene.h"

namespace gy {

void load_button::on_create() {
  cam = scene().find_with_tag(tag::MainCamera);
  // user_mechs must be set before creation, or a shared row has no controller.
  if (user_mechs) firebase_manager = scene().find_with_tag(tag::SharedDatabase);
}

void load_button::SendLoad() {
  if (user_mechs) {
    if (firebase_manager) firebase_manager->send(msg::shared_list::Download, get_text(obj().find(ui_part::EntryName)));
  } else if (cam) {
    cam->send(msg::Load, target_file);
  }
}

void load_button::SendRemove() {
  if (cam) cam->send(msg::DeleteMachine, target_file);
  scene().remove(&obj());
}

}  // namespace gy
