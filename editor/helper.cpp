/*
 * Passes a removal request on to the main camera's object as a toggle; that object is looked up
 * once, on creation.
 */
#include "editor/helper.h"

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"

namespace gy {

void helper::handlers(Handlers<helper>& h) { h.on(msg::ToRemoval, &helper::ToDestroy); }

void helper::on_create() { cam = scene().find_with_tag(tag::MainCamera); }

void helper::ToDestroy() {
  if (cam) cam->send(msg::ToggleRemoval);
}

}  // namespace gy
