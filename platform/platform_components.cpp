/*
 * Adds the component types of each engine area to the registry the caller passes in, running
 * render, physics, interface, audio and navigation in that order.
 */
#include "platform/platform_components.h"

#include "platform/audio/register.h"
#include "platform/navigation/register.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register.h"
#include "platform/ui/register.h"

namespace gy {

void register_platform_components(ComponentRegistry& r) {
  register_render_components(r);
  register_physics_components(r);
  ui::register_ui_components(r);
  register_audio_components(r);
  register_navigation_components(r);
}

}  // namespace gy
