#pragma once
// On the editor panel: whenever the panel is hidden, the palette areas go back to their place.
#include "platform/core/component.h"

namespace gy {

struct anumator_reanimate : ComponentOf<anumator_reanimate> {
  GY_COMPONENT_NAME("anumator_reanimate")
  void on_disable() override;
};

}  // namespace gy
