#pragma once
// The world layer's manifest: every component type of world/, registered once.
#include "platform/core/component.h"

namespace gy {
void register_world_components(ComponentRegistry& r);
}  // namespace gy
