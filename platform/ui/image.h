#pragma once
// A picture in an interface rectangle: a flat colour, a rounded panel, a circle, an icon or a
// picture, optionally filled only in part (gauges, progress rings).
//   color            colour (white)
//   sprite           "" a rectangle (rounded when corner_radius > 0); "rounded" a rounded panel
//                    (corner_radius, 12 when that is 0);
//                    "circle" a circle (or a pill in a long rectangle); "icon:NAME" one of the
//                    built-in icons (see SpriteLibrary); any other name: a picture added to the
//                    interface's sprite library by that name
//   corner_radius    canvas units of corner rounding (0)
//   border_width     canvas units, an inner outline drawn in border_color (0: none)
//   border_color     colour of the outline
//   shadow           canvas units of soft drop shadow under a panel (0: none)
//   fill_method      "none", "horizontal", "vertical" or "radial"
//   fill_amount      0..1, the part shown (1)
//   fill_origin      horizontal 0 left / 1 right; vertical 0 bottom / 1 top;
//                    radial 0 bottom / 1 right / 2 top / 3 left
//   fill_clockwise   radial direction (true)
//   preserve_aspect  keeps a picture's proportions inside the rectangle (false)
//   raycast_target   blocks the pointer and can be pressed (true)
#include <memory>
#include <string>

#include "platform/core/component.h"

namespace gy::ui {

struct Picture;

enum class FillMethod { None, Horizontal, Vertical, Radial };

struct Image : ComponentOf<Image> {
  GY_COMPONENT_NAME("Image")
  Color color{1, 1, 1, 1};
  std::string sprite;
  float corner_radius = 0;
  float border_width = 0;
  Color border_color{0, 0, 0, 0.25f};
  float shadow = 0;
  std::string fill_method = "none";
  float fill_amount = 1;
  int fill_origin = 0;
  bool fill_clockwise = true;
  bool preserve_aspect = false;
  bool raycast_target = true;

  void fields(FieldVisitor& f) override {
    f("color", color);
    f("sprite", sprite);
    f("corner_radius", corner_radius);
    f("border_width", border_width);
    f("border_color", border_color);
    f("shadow", shadow);
    f("fill_method", fill_method);
    f("fill_amount", fill_amount);
    f("fill_origin", fill_origin);
    f("fill_clockwise", fill_clockwise);
    f("preserve_aspect", preserve_aspect);
    f("raycast_target", raycast_target);
  }

  FillMethod fill() const;

  // A picture made at run time (a machine's thumbnail); takes the place of `sprite`.
  std::shared_ptr<const Picture> picture;
  // An OpenGL texture name made elsewhere (the renderer); takes the place of both. 0: none.
  unsigned texture = 0;

  // A copy shows the picture or texture its original was given.
  void share_assets(Component& copy) const override {
    auto& c = static_cast<Image&>(copy);
    c.picture = picture;
    c.texture = texture;
  }

  // Set by the owning widget (pressed tint, a toggle's check mark fading): multiplies `color`.
  Color tint{1, 1, 1, 1};
  Color draw_color() const { return Color{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }
};

}  // namespace gy::ui
