#pragma once
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/component.h"
#include "platform/core/scene.h"

namespace gy {

// On a palette button: clicking selects its catalogue entry in the editor; the "Up" it sends first
// climbs the interface so the press guard of the editor panel lets go.
struct ButtonPress : ComponentOf<ButtonPress> {
  GY_COMPONENT_NAME("ButtonPress")
  int index = 0;
  ObjRef cam;
  ButtonPress() {
    on(msg::SetPaletteIndex, &ButtonPress::SetIndex);
    on(msg::Click, &ButtonPress::Click);
    on(msg::GuardUp, &ButtonPress::Up);
  }
  void on_create() override { cam = scene().find_with_tag(tag::MainCamera); }
  void SetIndex(int i) { index = i; }
  void Click() {
    if (obj().parent()) obj().parent()->send(msg::GuardUp);
    if (cam) cam->send(msg::SelectBlock, index);
  }
  void Up() {
    if (obj().parent()) obj().parent()->send(msg::GuardUp);
  }
};

// On an interface object that switches the editor between building and removing: "ToDestroy"
// does what the mode button does (while the help pages are open it only swaps the labels).
struct helper : ComponentOf<helper> {
  GY_COMPONENT_NAME("helper")
  ObjRef cam;
  helper() { on(msg::ToRemoval, &helper::ToDestroy); }
  void on_create() override { cam = scene().find_with_tag(tag::MainCamera); }
  void ToDestroy() {
    if (cam) cam->send(msg::ToggleRemoval);
  }
};

// On the editor panel: whenever the panel is hidden, the palette areas go back to their place.
struct anumator_reanimate : ComponentOf<anumator_reanimate> {
  GY_COMPONENT_NAME("anumator_reanimate")
  void on_disable() override;
};

}  // namespace gy
