/*
 * Puts the terrain component type into the registry the caller passes in.
 */
#include "world/world_components.h"

#include "world/terrain.h"

namespace gy {

void register_world_components(ComponentRegistry& r) { register_component<terrain>(r); }

}  // namespace gy
