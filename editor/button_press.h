#pragma once
// On a palette button: clicking selects its catalogue entry in the editor; the "Up" it sends first
// climbs the interface so the press guard of the editor panel lets go.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct ButtonPress : ComponentOf<ButtonPress> {
  GY_COMPONENT_NAME("ButtonPress")
  int index = 0;
  ObjRef cam;

  static void handlers(Handlers<ButtonPress>& h);
  void on_create() override;
  void SetIndex(int i) { index = i; }
  void Click();
  void Up();
};

}  // namespace gy
