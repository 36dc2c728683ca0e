#pragma once
// A holder that scatters its children: on creation every child goes its own way, keeping where it
// is, and the holder itself is removed (a prefab of loose pieces spawned as one).
#include "platform/core/component.h"

namespace gy {

struct unparenter : ComponentOf<unparenter> {
  GY_COMPONENT_NAME("unparenter")
  void on_create() override;
};

}  // namespace gy
