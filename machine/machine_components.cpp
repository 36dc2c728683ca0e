/*
 * Hands the machine layer's component types to the registry it is given, one call per type, and
 * keeps no state of its own.
 */
#include "machine/machine_components.h"

#include "machine/buoyancy.h"
#include "machine/conf_joint_rull.h"
#include "machine/custom_button.h"
#include "machine/fara_zad.h"
#include "machine/fly_force.h"
#include "machine/fly_wheel.h"
#include "machine/for_axis.h"
#include "machine/force.h"
#include "machine/joint_br.h"
#include "machine/motor_sound.h"
#include "machine/orbit_camera.h"
#include "machine/root_body_fly.h"
#include "machine/root_obj.h"
#include "machine/rul_vis.h"
#include "machine/rull.h"
#include "machine/spring.h"
#include "machine/unparenter.h"
#include "machine/water_object.h"
#include "machine/water_screw.h"
#include "machine/wheel.h"

namespace gy {

// A new component needs both its header above and a line here. A missing header stops the build,
// but a missing line compiles quietly and leaves the type unregistered.
void register_machine_components(ComponentRegistry& r) {
  register_component<rull>(r);
  register_component<wheel>(r);
  register_component<rul_vis>(r);
  register_component<for_axis>(r);
  register_component<conf_joint_rull>(r);
  register_component<spring>(r);
  register_component<force>(r);
  register_component<fly_force>(r);
  register_component<fly_wheel>(r);
  register_component<root_body_fly>(r);
  register_component<custom_button_component>(r);
  register_component<orbit_camera>(r);
  register_component<water_object>(r);
  // No include above carries this type's name; its declaration comes in through one of the other
  // headers.
  register_component<water_volume>(r);
  register_component<Buoyancy>(r);
  register_component<water_screw>(r);
  register_component<root_obj>(r);
  register_component<joint_br>(r);
  register_component<unparenter>(r);
  register_component<fara_zad>(r);
  register_component<motor_sound>(r);
}

}  // namespace gy
