#include "model/model_components.h"

#include "model/catalogue/menu_image.h"
#include "model/catalogue/obj_tupe.h"
#include "model/lang/localise.h"

namespace gy {

void register_model_components(ComponentRegistry& r) {
  register_component<menu_image>(r);
  register_component<obj_tupe>(r);
  register_component<localise>(r);
}

}  // namespace gy
