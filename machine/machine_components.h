#pragma once
// The machine layer's manifest: every component type of machine/, registered once.
#include "platform/core/component.h"

namespace gy {
void register_machine_components(ComponentRegistry& r);
}  // namespace gy
