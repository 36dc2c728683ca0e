#pragma once
// The few things the editor does to interface widgets, in one place. Every function accepts a
// null object or an object without the widget and then does nothing (or gives the default).
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"

namespace gy {

namespace ui {
struct Picture;
}

// The object at `path` below `root`, or nothing (also when there is no root).
inline ObjRef find_below(SceneObject* root, std::string_view path) { return root ? ObjRef(root->find(path)) : ObjRef(); }

inline void show(const ObjRef& o) {
  if (o) o->set_active(true);
}
inline void hide(const ObjRef& o) {
  if (o) o->set_active(false);
}
// The text of a text widget on the object (or on its child "Text" when it has none itself).
void set_text(SceneObject* o, const std::string& text);
std::string get_text(SceneObject* o);
// The picture of an image widget: a sprite by name, or a picture made at run time.
void set_sprite(SceneObject* o, const std::string& sprite);
void set_picture(SceneObject* o, std::shared_ptr<const ui::Picture> picture, bool preserve_aspect);
std::shared_ptr<const ui::Picture> picture_of(SceneObject* o);
void set_fill(SceneObject* o, float amount);
float fill_of(SceneObject* o);
void set_image_color(SceneObject* o, Color c);
Color image_color(SceneObject* o);
// Scroll view position: 1 is the top.
void set_vertical_scroll(SceneObject* o, float normalized);
void set_anchored_position(SceneObject* o, Vec2 p);
Vec2 anchored_position(SceneObject* o);
// The text typed into an input field, and its keyboard focus.
std::string input_text(SceneObject* o);
void set_input_text(SceneObject* o, const std::string& text);
void focus_input(SceneObject* o);
// A slider's value (nothing when there is no slider); setting it does not run its change event.
std::optional<float> slider_value(SceneObject* o);
void set_slider_value(SceneObject* o, float v);
// A screen point (pixels, origin bottom-left) in the local units of the object's laid-out
// rectangle, relative to its pivot; its size in interface units. Nothing before the first layout.
std::optional<Vec2> local_point(SceneObject* o, Vec2 screen);
Vec2 rect_size(SceneObject* o);

// The press guard on a panel: a component that says a press currently belongs to it (any
// ui::PressGuard, such as `click_tester`).
bool panel_guard_down(const SceneObject* panel);
// Whether the pointer (finger id, or -1 for the mouse) holds a press that began on the interface.
bool pointer_on_interface(const Scene& scene, int pointer_id);

}  // namespace gy
