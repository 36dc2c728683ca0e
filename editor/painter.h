#pragma once
// The editor's painting, beside `constructor` on the main camera object: the painting window, the
// paint colour from preset buttons or the palette picture and its sliders, and painting a tapped
// block. Plain materials of one colour are shared through the editor's pool.
#include <memory>
#include <string>

#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"

namespace gy {

namespace ui {
struct Picture;
}

struct painter : ComponentOf<painter>, EditorPart {
  GY_COMPONENT_NAME("painter")

  // ---- configured in the scene ----
  std::string text_palette = "paint_palette";  // sprite name of the colour palette picture

  // ---- working state ----
  Color color_p{0, 1, 0, 1};
  float old_a_value = 1;

  // Found at creation.
  ObjRef color_paint, palette, color_buttons, palette_img, color_r, color_g, color_b, color_a, col_ind,
      main_color_ind;

  static void handlers(Handlers<painter>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  // Binds to the editor, finds the window and prepares the palette; the editor calls it before
  // its start-up.
  void bind(constructor& editor);

  void OpenColorPaint();
  void CloseColorPaint();
  void SetColor(const Arg& button);
  void OpenPalette();
  void ClosePalette();
  void PickColor();
  void Setblack();
  MaterialPtr CheckAwelableMaterial(MaterialPtr m);
  // Paints the block of a pick that belongs to the machine.
  void paint_pick(SceneObject* h);
  // Paints one block: itself and its moving part, trim and spring.
  void paint_block(SceneObject* target);
  // The frame's work while painting: taps paint, the colour follows the sliders.
  void frame();

 private:
  // The colour palette's pixels (the sprite `text_palette`, made when the scene has none).
  void prepare_palette();
  void set_sliders(Color col);
  std::shared_ptr<const ui::Picture> palette_picture_;
};

}  // namespace gy
