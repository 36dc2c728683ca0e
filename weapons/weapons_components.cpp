#include "weapons/weapons_components.h"

#include "platform/core/component.h"

namespace gy {

// Each weapon component registers here, so content can name it.
void register_weapons_components(ComponentRegistry& /*r*/) {}

}  // namespace gy
