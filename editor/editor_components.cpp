/*
 * Makes the editor's component types known to a registry and assembles the editor on a camera
 * object. Registering covers more types than add_editor places: fireb and creator_tester, for
 * example, are registered here but not added to the camera.
 */
#include "editor/editor_components.h"

#include "editor/anumator_reanimate.h"
#include "editor/button_editor.h"
#include "editor/button_press.h"
#include "editor/click_tester.h"
#include "editor/constructor.h"
#include "editor/cost_meter.h"
#include "editor/mirror.h"
#include "editor/undo.h"
#include "editor/creator_tester.h"
#include "editor/helper.h"
#include "editor/library.h"
#include "editor/load_button.h"
#include "editor/fireb.h"
#include "editor/menus.h"
#include "editor/ntp_time.h"
#include "editor/rating_change.h"
#include "editor/painter.h"
#include "editor/settings_panel.h"
#include "editor/shop.h"
#include "platform/core/scene_object.h"

namespace gy {

// A new editor component needs a line here to be registered, and one in add_editor as well if it
// belongs on the camera.
void register_editor_components(ComponentRegistry& r) {
  register_component<constructor>(r);
  register_component<shop>(r);
  register_component<painter>(r);
  register_component<graphics_manager>(r);
  register_component<library>(r);
  register_component<menus>(r);
  register_component<undo_history>(r);
  register_component<mirror_building>(r);
  register_component<cost_meter>(r);
  register_component<button_editor>(r);
  register_component<click_tester>(r);
  register_component<creator_tester>(r);
  register_component<load_button>(r);
  register_component<fireb>(r);
  register_component<ButtonPress>(r);
  register_component<helper>(r);
  register_component<anumator_reanimate>(r);
  register_component<gy::time>(r);
  register_component<rating_change>(r);
}

// A sibling that calls join_editor while being added here finds no constructor yet and stays
// unbound, so binding is left to the controller, which must therefore come last.
constructor* add_editor(SceneObject& camera) {
  // On a live object each component is created as it is added: the siblings first, so the
  // editor finds them when it starts up.
  camera.add<shop>();
  camera.add<painter>();
  camera.add<library>();
  camera.add<menus>();
  camera.add<undo_history>();
  camera.add<mirror_building>();
  camera.add<cost_meter>();
  camera.add<button_editor>();
  return camera.add<constructor>();
}

}  // namespace gy
