#include "weapons/weapons_components.h"

#include "platform/core/component.h"
#include "weapons/explosion.h"
#include "weapons/gun.h"
#include "weapons/ice_bullet.h"
#include "weapons/target_dummy.h"
#include "weapons/weapon_stats.h"

namespace gy {

// Each weapon component registers here, so content can name it.
void register_weapons_components(ComponentRegistry& r) {
  register_component<gun>(r);
  register_component<ice_bullet>(r);
  register_component<explosion>(r);
  register_component<target_dummy>(r);
  register_component<weapon_stats>(r);
}

}  // namespace gy
