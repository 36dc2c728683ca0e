/*
 * Looks up the wanted widget on the object anew at each call and keeps nothing between calls, so
 * callers need only hold the object. Simple properties are written straight into the widget, while
 * scroll views, input fields and sliders go through their own setters. Screen points need a
 * finished layout, which is run on demand.
 */
#include "editor/ui_bridge.h"

#include "editor/interface_paths.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprites.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace gy {

namespace {

// A text widget on the object itself wins over the one on its child, so a labelled button and a
// bare label can be passed alike.
ui::Text* text_of(SceneObject* o) {
  if (!o) return nullptr;
  if (auto* t = o->get<ui::Text>()) return t;
  if (SceneObject* c = o->find(ui_part::Text))
    if (auto* t = c->get<ui::Text>()) return t;
  return nullptr;
}

}  // namespace

void set_text(SceneObject* o, const std::string& text) {
  if (auto* t = text_of(o)) t->text = text;
}

std::string get_text(SceneObject* o) {
  auto* t = text_of(o);
  return t ? t->text : std::string();
}

// The run-time picture is dropped, so that a picture given earlier by set_picture does not stay on
// the image beside the new sprite.
void set_sprite(SceneObject* o, const std::string& sprite) {
  if (!o) return;
  if (auto* i = o->get<ui::Image>()) {
    i->sprite = sprite;
    i->picture.reset();
  }
}

// The sprite name is left as it was; a null picture therefore just removes the run-time one.
void set_picture(SceneObject* o, std::shared_ptr<const ui::Picture> picture, bool preserve_aspect) {
  if (!o) return;
  if (auto* i = o->get<ui::Image>()) {
    i->picture = std::move(picture);
    i->preserve_aspect = preserve_aspect;
  }
}

std::shared_ptr<const ui::Picture> picture_of(SceneObject* o) {
  if (!o) return nullptr;
  auto* i = o->get<ui::Image>();
  return i ? i->picture : nullptr;
}

// Limits the amount to 0 to 1, so callers may pass a raw ratio: 1.2 becomes 1 and -0.1 becomes 0.
void set_fill(SceneObject* o, float amount) {
  if (!o) return;
  if (auto* i = o->get<ui::Image>()) i->fill_amount = amount < 0 ? 0 : amount > 1 ? 1 : amount;
}

float fill_of(SceneObject* o) {
  if (!o) return 0;
  auto* i = o->get<ui::Image>();
  return i ? i->fill_amount : 0;
}

void set_image_color(SceneObject* o, Color c) {
  if (!o) return;
  if (auto* i = o->get<ui::Image>()) i->color = c;
}

Color image_color(SceneObject* o) {
  if (!o) return Color{};
  auto* i = o->get<ui::Image>();
  return i ? i->color : Color{};
}

void set_vertical_scroll(SceneObject* o, float normalized) {
  if (!o) return;
  if (auto* s = o->get<ui::ScrollRect>()) s->set_vertical_normalized_position(normalized);
}

void set_anchored_position(SceneObject* o, Vec2 p) {
  if (!o) return;
  if (auto* r = o->get<ui::UiRect>()) r->anchored_position = p;
}

Vec2 anchored_position(SceneObject* o) {
  if (!o) return Vec2(0);
  auto* r = o->get<ui::UiRect>();
  return r ? r->anchored_position : Vec2(0);
}

std::string input_text(SceneObject* o) {
  if (!o) return {};
  auto* f = o->get<ui::InputField>();
  return f ? f->text : std::string();
}

void set_input_text(SceneObject* o, const std::string& text) {
  if (!o) return;
  if (auto* f = o->get<ui::InputField>()) f->set_text(text);
}

// An object hidden by itself or by a parent gets no focus.
void focus_input(SceneObject* o) {
  if (!o || !o->active_in_hierarchy()) return;
  if (auto* f = o->get<ui::InputField>()) f->activate();
}

// An empty result means that there is no slider, which a plain 0 could not tell apart from a
// slider standing at 0.
std::optional<float> slider_value(SceneObject* o) {
  if (!o) return std::nullopt;
  auto* s = o->get<ui::Slider>();
  if (!s) return std::nullopt;
  return s->value;
}

void set_slider_value(SceneObject* o, float v) {
  if (!o) return;
  if (auto* s = o->get<ui::Slider>()) s->set_value(v, false);
}

// Converts through the inverse of the rectangle's screen transform, which is meaningful only after
// a layout.
std::optional<Vec2> local_point(SceneObject* o, Vec2 screen) {
  if (!o) return std::nullopt;
  auto* r = o->get<ui::UiRect>();
  if (!r) return std::nullopt;
  // An object that was just made or shown may not be laid out yet, so the layout is run now. The
  // check is repeated because there may be no interface system, or the layout may not have reached
  // this rectangle.
  if (!r->laid_out() && o->scene())
    if (auto* u = ui::UiSystem::of(*o->scene())) u->layout();
  if (!r->laid_out()) return std::nullopt;
  return r->to_screen().inverse(screen);
}

Vec2 rect_size(SceneObject* o) {
  if (!o) return Vec2(0);
  auto* r = o->get<ui::UiRect>();
  return r ? r->size() : Vec2(0);
}

bool panel_guard_down(const SceneObject* panel) { return panel && ui::press_guard_down(panel); }

// Without an interface system no press can belong to the interface, so the answer is false.
bool pointer_on_interface(const Scene& scene, int pointer_id) {
  auto* u = ui::UiSystem::of(scene);
  return u && u->pointer_on_ui(pointer_id);
}

}  // namespace gy
