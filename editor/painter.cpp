/*
 * Holds the editor's current paint colour, lets the player change it and lays it on tapped blocks.
 * The colour lives in color_p, and frame() copies the three colour sliders over it, so code that
 * sets color_p must move the sliders as well or the next copy undoes the change; SetColor,
 * PickColor and Setblack do so. bind() has to run first, because it resolves the interface objects
 * and the palette picture that the message handlers use. A tap goes from frame() through
 * paint_pick(), which finds the block, to paint_block(), which swaps materials inside an undo
 * step.
 */
#include "editor/painter.h"

#include <algorithm>
#include <cmath>

#include "editor/constructor.h"
#include "editor/mirror.h"
#include "editor/undo.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/render_paint.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/sprites.h"
#include "platform/ui/ui_system.h"

namespace gy {

namespace {

// The built-in palette: hues from left to right, from white at the top through the full colour
// to black at the bottom, and a grey strip at the right.
std::shared_ptr<ui::Picture> make_palette(int w, int h) {
  auto p = std::make_shared<ui::Picture>();
  p->width = w;
  p->height = h;
  p->rgba.resize(static_cast<size_t>(w) * h * 4);
  // The right tenth is the grey strip: for a width of 300 the hues fill columns 0 to 269 and the
  // greys 270 to 299.
  const int grey_from = w * 9 / 10;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Dividing by h - 1 lets the last row reach exactly 1 and so pure black; it needs h to be at
      // least 2.
      const float t = static_cast<float>(y) / static_cast<float>(h - 1);  // 0 top, 1 bottom
      float rgb[3];
      if (x >= grey_from) {
        rgb[0] = rgb[1] = rgb[2] = 1 - t;
      } else {
        const float hue = 6.0f * static_cast<float>(x) / static_cast<float>(grey_from);
        for (int k = 0; k < 3; ++k) {
          // A hue wheel: each channel is a trapezoid over the six sectors.
          const float d = std::fabs(std::fmod(hue + 6.0f - 2.0f * static_cast<float>(k), 6.0f) - 3.0f);
          // At hue 0 the distances d are 3, 1 and 1, which clamp to pure red (1, 0, 0); at hue 1
          // they are 2, 2 and 0, which gives yellow (1, 1, 0).
          rgb[k] = std::clamp(d - 1.0f, 0.0f, 1.0f);
        }
        // The upper half blends from white and the lower half fades to black: a channel of 0 is
        // 0.5 at t = 0.25, and at t = 0.5 both formulas leave the colour unchanged.
        for (float& c : rgb) c = t < 0.5f ? 1 - (1 - c) * (t * 2) : c * (1 - (t - 0.5f) * 2);
      }
      uint8_t* px = p->rgba.data() + (static_cast<size_t>(y) * w + x) * 4;
      for (int k = 0; k < 3; ++k) px[k] = static_cast<uint8_t>(std::lround(std::clamp(rgb[k], 0.0f, 1.0f) * 255));
      px[3] = 255;
    }
  p->version = 1;
  return p;
}

// A pixel of a picture by texture coordinates: (0, 0) is the bottom-left pixel; clamped.
Color texture_pixel(const ui::Picture& p, int x, int y) {
  if (p.width <= 0 || p.height <= 0) return Color{0, 0, 0, 1};
  x = std::clamp(x, 0, p.width - 1);
  y = std::clamp(y, 0, p.height - 1);
  // Rows are stored from the top down while y counts from the bottom, so y = 0 reads row height -
  // 1.
  const uint8_t* px = p.rgba.data() + (static_cast<size_t>(p.height - 1 - y) * p.width + x) * 4;
  return Color{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

}  // namespace

namespace es = editor_state;

void painter::handlers(Handlers<painter>& h) {
  h.on(msg::OpenPainting, &painter::OpenColorPaint);
  h.on(msg::ClosePainting, &painter::CloseColorPaint);
  h.on(msg::PresetColour, &painter::SetColor);
  h.on(msg::OpenPalette, &painter::OpenPalette);
  h.on(msg::ClosePalette, &painter::ClosePalette);
  h.on(msg::PickColour, &painter::PickColor);
  h.on(msg::Darken, &painter::Setblack);
}

void painter::fields(FieldVisitor& f) { f("text_palette", text_palette); }

void painter::on_create() { join_editor(*this); }

void painter::bind(constructor& editor) {
  editor_ = &editor;
  SceneObject* gui = editor.root_gui.get();
  auto at = [&](std::string_view path) { return find_below(gui, path); };
  color_paint = at(ui_path::PaintWindow);
  palette = at(ui_path::PaintPalette);
  color_buttons = at(ui_path::PaintPresets);
  palette_img = at(ui_path::PalettePicture);
  color_r = at(ui_path::RedSlider);
  color_g = at(ui_path::GreenSlider);
  color_b = at(ui_path::BlueSlider);
  color_a = at(ui_path::DarknessSlider);
  col_ind = at(ui_path::PaletteColourShown);
  main_color_ind = at(ui_path::PresetColourShown);
  prepare_palette();
}

void painter::prepare_palette() {
  ui::UiSystem* u = ui::UiSystem::of(scene());
  if (u) palette_picture_ = u->sprites().find(text_palette);
  // A sprite the scene supplies under this name wins over the generated picture.
  if (palette_picture_) return;
  auto made = make_palette(300, 300);
  palette_picture_ = made;
  // The picture is registered only when there is a UI system, but palette_picture_ holds it either
  // way, so picking works without one.
  if (u && !text_palette.empty()) u->sprites().add(text_palette, made);
}

// ---- the window ----

void painter::OpenColorPaint() {
  // A message the editor does not accept at the moment leaves both its state and the windows as
  // they are.
  if (!ed().accepts(msg::OpenPainting)) return;
  ed().enter(msg::OpenPainting, es::Painting);
  hide(ed().constructor_gui);
  show(color_paint);
}

void painter::CloseColorPaint() {
  if (!ed().accepts(msg::ClosePainting)) return;
  ed().enter(msg::ClosePainting, es::Building);
  show(ed().constructor_gui);
  hide(color_paint);
}

void painter::set_sliders(Color col) {
  set_slider_value(color_r.get(), col.r);
  set_slider_value(color_g.get(), col.g);
  set_slider_value(color_b.get(), col.b);
  set_slider_value(color_a.get(), 1);
  // The darkness slider is back at the top, so it may darken from there again.
  old_a_value = 1;
}

void painter::SetColor(const Arg& button) {
  SceneObject* b = button.as_object();
  // A preset button may also name itself (a call cannot carry an object).
  if (!b && color_buttons) {
    const std::string name = button.as_string();
    if (!name.empty()) b = color_buttons->find(name);
  }
  SceneObject* swatch = b ? b->find(ui_part::Swatch) : nullptr;
  // Without a swatch the old colour and the sliders stay untouched.
  if (!swatch) return;
  color_p = image_color(swatch);
  set_sliders(color_p);
}

void painter::OpenPalette() {
  set_sliders(color_p);
  set_image_color(col_ind.get(), color_p);
  hide(color_buttons);
  show(palette);
}

void painter::ClosePalette() {
  show(color_buttons);
  hide(palette);
}

void painter::PickColor() {
  if (!palette_picture_ || !palette_img) return;
  Vec2 pointer(0);
  if (Input* in = Input::of(scene())) {
    if (in->is_touch_device())
      pointer = in->touch_count() > 0 ? in->touch(0).position : Vec2(0);
    else
      pointer = in->mouse_position();
  }
  const auto p = local_point(palette_img.get(), pointer);
  const Vec2 size = rect_size(palette_img.get());
  if (!p || size.x <= 0 || size.y <= 0) return;
  // The palette is sampled on a grid of 100 x 100 cells (a half rounds to the even cell).
  const int u = static_cast<int>(std::nearbyint(p->x / (size.x / 100)));
  // On a picture area 200 wide a cell is 2 units, so x = 51 gives 25.5 and rounds to cell 26; in a
  // picture 300 pixels wide that is column 78. Cell 100 would be column 300, which texture_pixel
  // clamps to 299.
  const int v = static_cast<int>(std::nearbyint(p->y / (size.y / 100)));
  const ui::Picture& pic = *palette_picture_;
  color_p = texture_pixel(pic, u * (pic.width / 100), v * (pic.height / 100));
  set_sliders(color_p);
  set_image_color(col_ind.get(), color_p);
}

void painter::Setblack() {
  const auto a = slider_value(color_a.get());
  // Only a new lowest position darkens. Moving the slider 1, 0.7, 0.9, 0.6 subtracts 0.3, then
  // nothing, then 0.1, so sliding back up never brightens the colour.
  if (!a || *a >= old_a_value) return;
  const float d = old_a_value - *a;
  old_a_value = *a;
  color_p.r -= d;
  color_p.g -= d;
  color_p.b -= d;
  // The colour sliders follow, so the next frame's copy of them keeps the darker colour.
  set_slider_value(color_r.get(), color_p.r);
  set_slider_value(color_g.get(), color_p.g);
  set_slider_value(color_b.get(), color_p.b);
}

void painter::frame() {
  // Taps are handled before the sliders are read, so they paint with the colour held before this
  // frame's copy.
  for (const constructor::Press& p : ed().presses()) {
    if (p.on_interface) continue;
    // A touch paints only while exactly one finger is down; a mouse press is dropped when its
    // panel_guard is set.
    if (p.touch ? ed().finger_count() != 1 : p.panel_guard) continue;
    SceneObject* h = ed().pick(p.position);
    if (constructor::belongs_to_machine(h)) paint_pick(h);
  }

  set_image_color(col_ind.get(), color_p);
  set_image_color(main_color_ind.get(), color_p);
  const auto r = slider_value(color_r.get()), g = slider_value(color_g.get()), b = slider_value(color_b.get());
  // A slider without a value leaves its channel alone, and alpha is not touched here.
  if (r) color_p.r = *r;
  if (g) color_p.g = *g;
  if (b) color_p.b = *b;
}

// ---- painting a block ----

void painter::paint_pick(SceneObject* h) {
  // Climbs from the piece that was hit to its block: an anchor inside a moving part goes up two
  // levels, another anchor or a moving part one. `h` must not be null.
  SceneObject* target = h;
  if (h->name == part::Anchor && h->parent())
    target = h->parent()->name == part::MovingPart ? h->parent()->parent() : h->parent();
  else if (h->name == part::MovingPart && h->parent())
    target = h->parent();
  if (!target) return;
  undo_history* undo = ed().undo_part();
  // The block and its mirror image are painted within one step, so they belong to the same undo
  // entry.
  if (undo) undo->open_step();
  paint_block(target);
  if (mirror_building* m = ed().mirror_part(); m && m->mirror_on)
    if (SceneObject* image = m->image_of(target)) paint_block(image);
  if (undo) undo->close_step();
}

void painter::paint_block(SceneObject* target) {
  std::vector<SceneObject*> parts{target};
  for (std::string_view n : {part::MovingPart, part::Cube, part::Spring})
    if (SceneObject* c = target->find(n)) parts.push_back(c);
  // A cutting part is drawn by its turning blade: the blade takes the paint (and its undo).
  for (SceneObject*& p : parts)
    if (!p->get<MeshRenderer>())
      if (SceneObject* blade = p->find(part::TurningBlade)) p = blade;
  undo_history* undo = ed().undo_part();
  // The looks must be recorded after blades have replaced their parts and before the light or a
  // material changes.
  if (undo) undo->looks_before(parts);
  if (SceneObject* w = target->find(part::MovingPart))
    if (auto* l = w->get<Light>()) l->color = color_p;
  for (SceneObject* part : parts) {
    auto* r = part->get<MeshRenderer>();
    if (!r) continue;
    const Material& current = *r->shared_material();
    // Additive materials take the colour as their tint and bypass the pool; additive glass goes
    // the other way and becomes a lit material.
    if (current.is_additive() && part->name != part::Glass) {
      r->set_shared_material(recoloured(current, color_p, true));
    } else {
      // Other blocks may draw with this material, so a clone is changed, and the pool may then
      // swap it for an equal one.
      MaterialPtr m = current.clone();
      m->shader = ShaderKind::Lit;
      m->set_main_color(color_p);
      r->set_shared_material(CheckAwelableMaterial(std::move(m)));
    }
  }
  if (undo) undo->looks_after();
}

MaterialPtr painter::CheckAwelableMaterial(MaterialPtr m) {
  RenderPaint* pool = ed().render_paint();
  return pool ? pool->pooled(std::move(m)) : m;
}

}  // namespace gy
