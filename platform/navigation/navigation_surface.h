#pragma once
// Builds the scene's navigation mesh just before the first frame tick, once every object of the
// loaded scene has been made and set in place. Put one on the world; its fields are the mesh's
// settings (see NavMeshSettings for units and limits).
#include "platform/core/component.h"
#include "platform/navigation/navigation_world.h"

namespace gy {

class NavigationSurface : public ComponentOf<NavigationSurface> {
 public:
  GY_COMPONENT_NAME("NavigationSurface")
  NavMeshSettings settings;

  void fields(FieldVisitor& f) override {
    f("cell_size", settings.cell_size);
    f("cell_height", settings.cell_height);
    f("agent_radius", settings.agent_radius);
    f("agent_height", settings.agent_height);
    f("max_climb", settings.max_climb);
    f("max_slope", settings.max_slope);
    f("lowest_walkable", settings.lowest_walkable);
    f("tile_size", settings.tile_size);
  }
  void start() override {
    if (auto* nav = NavigationWorld::of(scene())) nav->build(settings);
  }
};

}  // namespace gy
