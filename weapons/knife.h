#pragma once
// A blade of the machine (saw, blade, drill, spike): whatever it runs into is cut down, "Dead"
// going to the object it touched once for each point of the touch.
#include "platform/core/component.h"

namespace gy {

struct knife : ComponentOf<knife> {
  GY_COMPONENT_NAME("knife")
  int cuts = 0;  // "Dead" messages sent (for reports and tests)
  ObjRef tally;  // the scene's weapon tally, if any
  void on_create() override;
  void on_collision_enter(const Contact& c) override;
};

}  // namespace gy
