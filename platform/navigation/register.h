#pragma once
// The navigation's component types, registered once.
#include "platform/core/component.h"

namespace gy {
void register_navigation_components(ComponentRegistry& r);
}  // namespace gy
