#pragma once
// On an interface object that switches the editor between building and removing: "ToDestroy"
// does what the mode button does (while the help pages are open it only swaps the labels).
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct helper : ComponentOf<helper> {
  GY_COMPONENT_NAME("helper")
  ObjRef cam;

  static void handlers(Handlers<helper>& h);
  void on_create() override;
  void ToDestroy();
};

}  // namespace gy
