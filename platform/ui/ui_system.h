#pragma once
// The interface: lays out every canvas, routes the pointer to its widgets and draws them.
//
//   Input input;  UiSystem ui(scene, &input);
//   scene.add_system(&input);  scene.add_system(&ui);
//   renderer.add_overlay(ui.overlay());      // in a window; headless, nothing is drawn
//   ...  scene.remove_system(&ui) before the interface goes (as with every scene system)
//
// Each frame, right after the Input has taken its events, the interface lays itself out and hands
// presses, drags, the mouse wheel and typed text to the widgets under the pointers; so every
// widget event of a frame has happened before the frame ticks of the components run. Objects are
// drawn in scene order, children over their parents and later siblings over earlier ones; the
// pointer goes to the topmost active raycast target. Inactive objects (hidden windows) neither
// draw nor take the pointer.
//
// Screen coordinates are pixels with the origin at the bottom-left of the window, as the Input
// gives them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "platform/ui/pointer.h"
#include "platform/ui/sprites.h"

namespace gy {
struct ScriptHooks;
}

namespace gy::ui {

class Canvas;
struct Text;
struct InputField;
class GlPainter;

class UiSystem : public SceneSystem {
 public:
  explicit UiSystem(Scene& scene, Input* input = nullptr, std::vector<std::string> font_paths = default_font_paths());
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The interface system added to a scene, or nullptr.
  static UiSystem* of(const Scene& scene);

  Scene& scene() const { return scene_; }
  Input* input() const { return input_; }

  // The window's size in pixels: the Input's when there is one.
  Vec2 screen_size() const;
  void set_screen_size(Vec2 pixels);

  // The interface root is the active object with this tag ("GUI"); press() paths start below it.
  void set_root_tag(std::string tag) { root_tag_ = std::move(tag); }

  // Texts are drawn in the player's language: the translator gives the shown form of a text, or
  // nullptr to show it as it stands. The text fields themselves keep their source form.
  using Translator = std::function<const std::string*(const std::string&)>;
  void set_translator(Translator t) { translator_ = std::move(t); }
  const std::string& shown_text(const std::string& text) const {
    if (translator_)
      if (const std::string* s = translator_(text)) return *s;
    return text;
  }
  SceneObject* root() const;

  // ---- Layout ----
  // Lays out every canvas now (also done each frame and before hit tests and drawing).
  void layout();
  // Pixels per canvas unit of the canvas above `o` (1 outside any canvas).
  float scale_of(const SceneObject* o) const;

  // ---- Pointer ----
  // The topmost active raycast target at a screen point, or nullptr.
  SceneObject* widget_at(Vec2 screen);
  bool is_pointer_over_ui(Vec2 screen) { return widget_at(screen) != nullptr; }
  SceneObject* widget_at(float x, float y) { return widget_at(Vec2(x, y)); }
  bool is_pointer_over_ui(float x, float y) { return widget_at(Vec2(x, y)) != nullptr; }
  // True while the pointer (a finger id or kMousePointer) holds a press that began on the interface.
  bool pointer_on_ui(int pointer_id) const;

  // Clicks the widget at `path` below the interface root (or, failing that, a path from a root
  // object's name) as a player would: press, release, click, at the widget's centre, with the
  // widgets and panels above it hearing the press. False with a reason when the object is
  // missing, hidden, not a widget or not interactable.
  bool press(std::string_view path, std::string* error = nullptr);
  // Types into the focused input field, then ends its input. False when no field has the focus.
  bool type_text(std::string_view utf8, std::string* error = nullptr);
  // Points a script's press and type commands at this interface.
  void connect_script(ScriptHooks& hooks);

  // ---- Keyboard focus ----
  InputField* focused() const;
  // Gives the focus to `field` (nullptr: to nobody); the field that had it ends its input.
  void set_focus(InputField* field);

  // ---- Resources ----
  FontLibrary& fonts() { return fonts_; }
  SpriteLibrary& sprites() { return sprites_; }

  // ---- Drawing ----
  // Lays out and lists what the interface draws now (no GPU needed).
  const DrawList& build_draw_list();
  // Draws every canvas with OpenGL 3.3; call with the window's context current (the renderer's
  // overlay hook does). Sets the screen size to w x h.
  void draw(int w, int h);
  // A function for Renderer::add_overlay.
  std::function<void(int, int)> overlay();
  // Frees the OpenGL objects; call with the context current before it goes away.
  void release_gl();

  // ---- SceneSystem ----
  void begin_frame(float real_dt) override;
  void on_component_added(Component* c) override;
  void on_object_removing(SceneObject* o) override;

 private:
  Translator translator_;
  struct Pointer {
    int id = 0;
    Vec2 position{0}, press_position{0};
    ObjRef press;          // object whose handler took the press
    ObjRef drag;           // object whose handler takes the drag
    std::vector<ObjRef> observers;  // PointerEvents at or above the pressed object
    bool dragging = false;
    bool eligible_for_click = true;
    bool on_ui = false;
  };

  void dispatch();
  void pointer_down(int id, Vec2 p);
  void pointer_move(int id, Vec2 p);
  void pointer_up(int id, Vec2 p, bool cancelled);
  Pointer* find_pointer(int id);
  void handle_keyboard();

  void collect_canvases();
  std::vector<SceneObject*> sorted_canvases();
  void layout_node(SceneObject& o, const Rect& parent_local, const Xform& parent_xf, float scale);
  SceneObject* hit(SceneObject& o, Vec2 p, const Rect& clip, bool has_clip);
  SceneObject* topmost_at(Vec2 p);  // on the current layout
  void draw_node(SceneObject& o, float scale, bool has_clip, Rect clip, DrawList& out);
  void draw_image(SceneObject& o, float scale, const Rect& r, bool has_clip, const Rect& clip, DrawList& out);
  void draw_text(SceneObject& o, float scale, const Rect& r, bool has_clip, const Rect& clip, DrawList& out);

  Scene& scene_;
  Input* input_;
  int hook_id_ = 0;
  std::string root_tag_ = "GUI";
  Vec2 own_screen_{1280, 720};
  std::vector<ObjRef> canvases_;
  bool scanned_ = false;
  std::vector<Pointer> pointers_;
  ObjRef focus_;
  FontLibrary fonts_;
  SpriteLibrary sprites_;
  DrawList draw_list_;
  std::unique_ptr<GlPainter> painter_;
  Rect screen_rect_fallback_;
  // Texts laid out in earlier frames, by text component; an entry is used again while its
  // inputs are the same and dropped when its text was not drawn in a frame.
  struct TextCache {
    std::string text;
    int start_px = 0, px = 0;
    Vec2 box{0};
    float spacing = 0;
    bool wrap = false, best_fit = false;
    int min_px = 0;
    TextLayout layout;
    long long used = 0;
  };
  std::unordered_map<const Text*, TextCache> text_cache_;
  long long draw_count_ = 0;  // while drawing: the rectangle of the nearest object that has one
};

}  // namespace gy::ui
