#include "world/world_components.h"

#include "world/ai.h"
#include "world/chiken.h"
#include "world/clean_up.h"
#include "world/enemy_spawn.h"
#include "world/strela.h"
#include "world/terrain.h"
#include "world/world_tally.h"

namespace gy {

void register_world_components(ComponentRegistry& r) {
  register_component<terrain>(r);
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
}

}  // namespace gy
