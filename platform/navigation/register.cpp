/*
 * Hands the agent and surface component types to the registry the caller passes in, agents first.
 */
#include "platform/navigation/register.h"

#include "platform/navigation/navigation_agent.h"
#include "platform/navigation/navigation_surface.h"

namespace gy {

void register_navigation_components(ComponentRegistry& r) {
  register_component<NavigationAgent>(r);
  register_component<NavigationSurface>(r);
}

}  // namespace gy
