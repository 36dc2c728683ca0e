#include "editor/ui_bridge.h"

#include "platform/core/scene_object.h"

// Until the widgets exist these reach nothing; the editor's logic does not depend on them.
namespace gy {
void set_text(SceneObject*, const std::string&) {}
std::string get_text(SceneObject*) { return {}; }
void set_sprite(SceneObject*, const std::string&) {}
void set_fill(SceneObject*, float) {}
void set_image_color(SceneObject*, Color) {}
void set_vertical_scroll(SceneObject*, float) {}
void set_anchored_position(SceneObject*, Vec2) {}
Vec2 anchored_position(SceneObject*) { return Vec2(0); }
std::string input_text(SceneObject*) { return {}; }
void set_input_text(SceneObject*, const std::string&) {}
}  // namespace gy
