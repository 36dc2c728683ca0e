#pragma once
// What every pressable widget shares: whether it takes input and the tint it gives its picture
// while idle, pressed or disabled. Fields (flat in the widget's own fields):
//   interactable     bool   (true)
//   normal_color     colour multiplied into the target picture when idle     (white)
//   pressed_color    ... while a pointer holds it                            (0.72 grey)
//   disabled_color   ... when not interactable                               (0.78 grey, half alpha)
//   target_graphic   object whose Image is tinted (default: the widget's own object)
#include "platform/core/fields.h"
#include "platform/core/math.h"

namespace gy {
class SceneObject;
}

namespace gy::ui {

struct SelectableLook {
  bool interactable = true;
  Color normal_color{1, 1, 1, 1};
  Color pressed_color{0.72f, 0.72f, 0.72f, 1};
  Color disabled_color{0.78f, 0.78f, 0.78f, 0.5f};
  ObjRef target_graphic;
  int held = 0;  // pointers holding it now

  void fields(FieldVisitor& f) {
    f("interactable", interactable);
    f("normal_color", normal_color);
    f("pressed_color", pressed_color);
    f("disabled_color", disabled_color);
    f("target_graphic", target_graphic);
  }
  // Puts the current tint on the target picture.
  void apply(SceneObject& self) const;
};

}  // namespace gy::ui
