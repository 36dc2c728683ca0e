// The editor's frame tick: the fuel clock, then the taps and clicks of the current state, each
// turned into a pick by a ray from the editor camera.
#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/messages.h"
#include "editor/painter.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "machine/assembly.h"
#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/ui/pointer.h"

namespace gy {

namespace es = editor_state;

void constructor::update(float dt) {
  // 1. Fuel refills in the editor and drains while a drive control is held.
  if (shop_) shop_->fuel_clock(dt);
  // 2-6. "delay_control", "delay_select_obj", "create_button", "add_objs_to_button" and
  // "change_objs_rotation" belong to the control-button editing; their input is handled there.
  // 7. Building: taps on anchors show the preview.
  if (state == es::Building) constructor_input();
  // 8. Removal: taps choose a block.
  if (state == es::Removing) destroy_input();
  // 9. Camera target.
  if (state == es::CameraTarget) recenter_input();
  // 10. Painting, then the paint colour follows the sliders.
  if (state == es::Painting && painter_) painter_->frame();
  // 11. Play: the game speed and the keyboard.
  if (state == es::Play) game_frame();
}

// ---- pointer ----

bool constructor::guard_down() const { return panel_guard_down(constructor_gui.get()); }

std::vector<constructor::Press> constructor::presses() const {
  std::vector<Press> out;
  Input* in = Input::of(scene());
  if (!in) return out;
  const bool panel = guard_down();
  // A press that the interface took (a window's button or slider) is never also a pick, whatever
  // the panel's guard says: windows outside the editor panel have no guard of their own.
  if (in->get_mouse_button_down(kMouseLeft))
    out.push_back({in->mouse_position(), panel, pointer_on_interface(scene(), ui::kMousePointer), false});
  for (int i = 0; i < in->touch_count(); ++i) {
    const Touch& t = in->touch(i);
    if (t.phase == TouchPhase::Began) out.push_back({t.position, panel, pointer_on_interface(scene(), t.finger_id), true});
  }
  return out;
}

int constructor::finger_count() const {
  Input* in = Input::of(scene());
  return in ? in->touch_count() : 0;
}

SceneObject* constructor::pick(Vec2 screen, float max_distance, uint32_t layer_mask, QueryTriggers triggers) const {
  PhysicsWorld* world = PhysicsWorld::of(scene());
  if (!world) return nullptr;
  const Camera* cam = object()->get<Camera>();
  if (!cam) cam = Camera::main_of(scene());
  if (!cam) return nullptr;
  Vec2 size(1280, 720);
  if (Input* in = Input::of(scene()))
    size = in->screen_size();
  else if (Renderer* r = Renderer::of(scene()))
    size = Vec2(r->width(), r->height());
  // The camera counts pixels from the top-left corner, the pointer from the bottom-left.
  const Ray ray = cam->screen_point_to_ray(Vec2(screen.x, size.y - screen.y), static_cast<int>(size.x),
                                           static_cast<int>(size.y));
  // The preview stands on the anchor it shows; the pick looks through it.
  const SceneObject* preview = prewiev_object.get();
  for (const RaycastHit& hit : world->raycast_all(ray.origin, ray.direction, max_distance, layer_mask, triggers)) {
    SceneObject* o = hit.object();
    if (preview && o && (o == preview || o->is_descendant_of(preview))) continue;
    return o;
  }
  return nullptr;
}

bool constructor::belongs_to_machine(const SceneObject* o) { return o && o->top()->name == part::Root; }

// ---- the states' picks ----

void constructor::constructor_input() {
  for (const Press& p : presses()) {
    if (p.touch && finger_count() != 1) continue;  // two fingers belong to the camera
    if (p.panel_guard || p.on_interface) continue;
    // Only anchors count: on the default ray layer or their own.
    SceneObject* h = pick(p.position, 1000, layer_bit(kDefaultLayer) | layer_bit(kAnchorLayer));
    if (h && h->name == part::Anchor) show_preview_on(h);
    if (state != es::Building) return;
  }
}

void constructor::destroy_input() {
  for (const Press& p : presses()) {
    if (p.touch && finger_count() != 1) continue;
    if (p.panel_guard || p.on_interface) continue;
    SceneObject* h = pick(p.position);
    if (!belongs_to_machine(h) || h == root_obj.get()) continue;
    if (h->name == part::Anchor && h->parent() == root_obj.get()) continue;  // the root's own anchors stay
    choose_for_removal(h);
  }
}

void constructor::recenter_input() {
  for (const Press& p : presses()) {
    if (p.on_interface) continue;
    if (p.touch ? finger_count() != 1 : p.panel_guard) continue;
    SceneObject* h = pick(p.position);
    if (!belongs_to_machine(h)) continue;
    SceneObject* target = h->name == part::Anchor && h->parent() ? h->parent() : h;
    if (orbit_cam) orbit_cam->send(msg::CameraTarget, target);
  }
}

// ---- camera target ----

void constructor::RecenterCamera() {
  if (state == es::Building || state == es::Painting) {
    old_state = state;
    enter(msg::RecentreCamera, es::CameraTarget);
    set_text(recenter_button_text.get(), back_text);
    hide(constructor_gui);
    hide(color_paint);
    show(recenter_help);
  } else if (state == es::CameraTarget) {
    enter(msg::RecentreCamera, old_state);
    set_text(recenter_button_text.get(), zooming_text);
    if (old_state == es::Building) show(constructor_gui);
    if (old_state == es::Painting) show(color_paint);
    hide(recenter_help);
  }
}

}  // namespace gy
