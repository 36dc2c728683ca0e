/*
 * Passes the weapon component types one by one to the registry the caller supplies, and keeps
 * nothing itself.
 */
#include "weapons/weapons_components.h"

#include "platform/core/component.h"
#include "weapons/explosion.h"
#include "weapons/gun.h"
#include "weapons/ice_bullet.h"
#include "weapons/target_dummy.h"
#include "weapons/target_placer.h"
#include "weapons/weapon_stats.h"
#include "weapons/chubr.h"
#include "weapons/destroyer.h"
#include "weapons/electro.h"
#include "weapons/flamethrower.h"
#include "weapons/knife.h"
#include "weapons/spinner.h"
#include "weapons/unwat_bomb.h"

namespace gy {

// Each weapon component registers here, so content can name it.
void register_weapons_components(ComponentRegistry& r) {
  // The type is given only as a template argument, so a new component needs both its include above
  // and a line here; nothing in this function picks up a type by itself.
  register_component<gun>(r);
  register_component<ice_bullet>(r);
  register_component<explosion>(r);
  register_component<target_dummy>(r);
  register_component<target_placer>(r);
  register_component<weapon_stats>(r);
  register_component<flamethrower>(r);
  register_component<electro>(r);
  register_component<knife>(r);
  register_component<spinner>(r);
  register_component<unwat_bomb>(r);
  register_component<destroyer>(r);
  register_component<chubr>(r);
}

}  // namespace gy
