#pragma once
#include "platform/core/component.h"

namespace gy {

// Makes the physics components known to the content loader by their type names.
void register_physics_components(ComponentRegistry& registry);

}  // namespace gy
