#pragma once
// The model layer's manifest: every component type of model/, registered once.
#include "platform/core/component.h"

namespace gy {
void register_model_components(ComponentRegistry& r);
}  // namespace gy
