/*
 * Makes the app layer's component types known to the registry passed in; a new component of this
 * layer needs its own line in the list.
 */
#include "app/app_components.h"

#include "app/ads.h"
#include "app/analitics.h"
#include "app/displays.h"
#include "app/palette_view.h"
#include "app/startup.h"
#include "app/tab_switch.h"

namespace gy {

// Called from register_game_components, whose static flag keeps it to one call per process.
void register_app_components(ComponentRegistry& r) {
  register_component<tab_switch>(r);
  register_component<palette_view>(r);
  register_component<show_clicks>(r);
  register_component<click>(r);
  register_component<MoveControl>(r);
  register_component<fps_counter>(r);
  register_component<NewBehaviourScript>(r);
  register_component<screehoter>(r);
  register_component<tests>(r);
  register_component<loader>(r);
  register_component<game_starter>(r);
  register_component<SocialMedia>(r);
  register_component<AdController>(r);
  register_component<ads_manager>(r);
  register_component<billing>(r);
  register_component<analitics>(r);
}

}  // namespace gy
