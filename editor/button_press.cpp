/*
 * Passes a palette click on in a fixed order: first the guard release to the parent, then the
 * stored index to the main camera object found at creation.
 */
#include "editor/button_press.h"

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"

namespace gy {

void ButtonPress::handlers(Handlers<ButtonPress>& h) {
  h.on(msg::SetPaletteIndex, &ButtonPress::SetIndex);
  h.on(msg::Click, &ButtonPress::Click);
  h.on(msg::GuardUp, &ButtonPress::Up);
}

void ButtonPress::on_create() { cam = scene().find_with_tag(tag::MainCamera); }

void ButtonPress::Click() {
  Up();
  if (cam) cam->send(msg::SelectBlock, index);
}

void ButtonPress::Up() {
  if (obj().parent()) obj().parent()->send(msg::GuardUp);
}

}  // namespace gy
