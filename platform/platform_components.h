#pragma once
// The engine's manifest: every component type of platform/ (rendering, physics, interface,
// sound), registered once.
#include "platform/core/component.h"

namespace gy {
void register_platform_components(ComponentRegistry& r);
}  // namespace gy
