/*
 * Passes each component type of the catalogue and the language code to the caller's registry; a
 * new component type in this layer needs its own line here.
 */
#include "model/model_components.h"

#include "model/catalogue/menu_image.h"
#include "model/catalogue/obj_tupe.h"
#include "model/lang/localise.h"
#include "model/lang/text_widgets.h"

namespace gy {

void register_model_components(ComponentRegistry& r) {
  register_component<menu_image>(r);
  register_component<obj_tupe>(r);
  register_component<localise>(r);
  register_component<getmytext>(r);
  register_component<help_localise>(r);
  register_component<ocal_localisatorl>(r);
  register_component<new_liner>(r);
  register_component<text_effect>(r);
}

}  // namespace gy
