#pragma once
// A block's kind component; the editor does not depend on it, later behaviour does.
#include <vector>

#include "model/catalogue/menu_image.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

// At the start of play a block adds `newMass` to the rigid body it stands on (that of its
// top-most ancestor) and remembers the mechanisms placed on it.
struct obj_tupe : ComponentOf<obj_tupe> {
  GY_COMPONENT_NAME("obj_tupe")
  el_tupe tupe = el_tupe::body;
  float newMass = 0.01f;
  std::vector<ObjRef> objects_wheels;  // mechanism blocks placed on this block ("HaveWheel")

  static void handlers(Handlers<obj_tupe>& h);
  void fields(FieldVisitor& f) override {
    f("tupe", tupe);
    f("newMass", newMass);
  }
  void NewParent();
  void HaveWheel(SceneObject* mechanism);
};

}  // namespace gy
