#include "model/catalogue/menu_image.h"

namespace gy {

void register_model_components(ComponentRegistry& r) {
  register_component<menu_image>(r);
  register_component<obj_tupe>(r);
}

}  // namespace gy
