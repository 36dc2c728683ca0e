#include "world/world_components.h"

#include "world/terrain.h"

namespace gy {

void register_world_components(ComponentRegistry& r) {
  register_component<terrain>(r);
  register_component<hill>(r);
  register_component<clearing>(r);
  register_component<path>(r);
}

}  // namespace gy
