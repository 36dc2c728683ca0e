#pragma once
// The few things the editor does to interface widgets, in one place.
#include <string>

#include "platform/core/scene_object.h"
#include "platform/core/math.h"

namespace gy {

class SceneObject;

inline void show(const ObjRef& o) {
  if (o) o->set_active(true);
}
inline void hide(const ObjRef& o) {
  if (o) o->set_active(false);
}
// The text of a text widget on the object (or on its child "Text" when it has none itself).
void set_text(SceneObject* o, const std::string& text);
std::string get_text(SceneObject* o);
// The picture of an image widget.
void set_sprite(SceneObject* o, const std::string& sprite);
void set_fill(SceneObject* o, float amount);
void set_image_color(SceneObject* o, Color c);
// Scroll view position: 1 is the top.
void set_vertical_scroll(SceneObject* o, float normalized);
void set_anchored_position(SceneObject* o, Vec2 p);
Vec2 anchored_position(SceneObject* o);
// The text typed into an input field.
std::string input_text(SceneObject* o);
void set_input_text(SceneObject* o, const std::string& text);

}  // namespace gy
