#pragma once
#include <vector>

#include "platform/core/component.h"

namespace gy {

// A custom control button of the controls panel: the machine's parts it drives (scene indices),
// one direction per part, and its icon. The machine file keeps exactly these.
struct custom_button_component : ComponentOf<custom_button_component> {
  GY_COMPONENT_NAME("custom_button")
  std::vector<int> objs_indexis;
  std::vector<int> directs;
  int ico_index = 0;
  void fields(FieldVisitor& f) override {
    f("objs_indexis", objs_indexis);
    f("directs", directs);
    f("ico_index", ico_index);
  }
};

}  // namespace gy
