#pragma once
#include "platform/core/component.h"

namespace gy {
void register_machine_components(ComponentRegistry& r);
}
