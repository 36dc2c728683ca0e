/*
 * Hands the world's component types to the registry it is given, one call for each type. The type
 * is a template argument, so its header has to be included above; a new component needs both the
 * include and a line in the function.
 */
#include "world/world_components.h"

#include "world/DamageHit.h"
#include "world/ai.h"
#include "world/cannon_enemy.h"
#include "world/castle_destroyer.h"
#include "world/chiken.h"
#include "world/clean_up.h"
#include "world/effects.h"
#include "world/enemy_spawn.h"
#include "world/environment.h"
#include "world/mesh_merge.h"
#include "world/mess_trans.h"
#include "world/mishen.h"
#include "world/money_take.h"
#include "world/strela.h"
#include "world/terrain.h"
#include "world/wood_house.h"
#include "world/world_tally.h"

namespace gy {

void register_world_components(ComponentRegistry& r) {
  register_component<terrain>(r);
  // These three share a header with terrain but are types of their own, sitting on marker objects
  // below its `features`. terrain finds them by type in on_create() and turns them into its height
  // function and path colours.
  register_component<hill>(r);
  register_component<clearing>(r);
  register_component<path>(r);
  register_component<world_tally>(r);
  register_component<ai>(r);
  register_component<strela>(r);
  register_component<EnemySpawn>(r);
  register_component<chiken_controller>(r);
  register_component<chiken>(r);
  register_component<coll_destroy>(r);
  register_component<time_destrucor>(r);
  // Defences, buildings and what they pay.
  register_component<cannon_enemy>(r);
  register_component<castle_destroyer>(r);
  // Its fields() lists just energy and money; on_create() looks up the rest.
  register_component<wood_house>(r);
  register_component<mishen>(r);
  register_component<mess_trans>(r);
  register_component<DamageHit>(r);
  register_component<box>(r);
  register_component<money_take>(r);
  register_component<moneta>(r);
  register_component<money_picker>(r);
  register_component<add_money>(r);
  // Effects and clean-up.
  register_component<sound_destroyer>(r);
  register_component<blooder>(r);
  register_component<combi>(r);
  register_component<CombineChildren>(r);
  register_component<Curver>(r);
  // Surroundings.
  register_component<music>(r);
  register_component<sounds>(r);
  register_component<under_water>(r);
  register_component<clock_light>(r);
  register_component<rotator>(r);
}

}  // namespace gy
