#include "machine/machine_components.h"

#include "machine/custom_button.h"

namespace gy {

void register_machine_components(ComponentRegistry& r) { register_component<custom_button_component>(r); }

}  // namespace gy
