#include "machine/machine_components.h"

#include "machine/custom_button.h"
#include "machine/force.h"
#include "machine/wheels.h"

namespace gy {

void register_machine_components(ComponentRegistry& r) {
  register_component<custom_button_component>(r);
  register_wheel_components(r);
  register_component<force>(r);
}

}  // namespace gy
