#pragma once
// A text in an interface rectangle.
//   text            UTF-8; "\n" breaks a line
//   font_size       canvas units per em (14)
//   color           (0.12, 0.12, 0.14, 1)
//   alignment       "upper_left", "upper_center", "upper_right", "middle_left", "middle_center",
//                   "middle_right", "lower_left", "lower_center", "lower_right" ("upper_left");
//                   "center", "left", "right", "top" and "bottom" are short for the middle and
//                   centre ones
//   wrap            breaks lines to the rectangle's width (true)
//   best_fit        shrinks the size (down to min_font_size) until the text fits (false)
//   min_font_size   canvas units (8)
//   line_spacing    a factor of the font's line height (1)
//   shadow_color    a soft copy drawn under the text, for texts over the scene (alpha 0: none)
//   shadow_offset   canvas units (1, -1)
//   raycast_target  blocks the pointer (false)
#include <string>

#include "platform/core/component.h"

namespace gy::ui {

struct Text : ComponentOf<Text> {
  GY_COMPONENT_NAME("Text")
  std::string text;
  float font_size = 14;
  Color color{0.12f, 0.12f, 0.14f, 1};
  std::string alignment = "upper_left";
  bool wrap = true;
  bool best_fit = false;
  float min_font_size = 8;
  float line_spacing = 1;
  Color shadow_color{0, 0, 0, 0};
  Vec2 shadow_offset{1, -1};
  bool raycast_target = false;

  void fields(FieldVisitor& f) override {
    f("text", text);
    f("font_size", font_size);
    f("color", color);
    f("alignment", alignment);
    f("wrap", wrap);
    f("best_fit", best_fit);
    f("min_font_size", min_font_size);
    f("line_spacing", line_spacing);
    f("shadow_color", shadow_color);
    f("shadow_offset", shadow_offset);
    f("raycast_target", raycast_target);
  }

  // Where in the rectangle the text block sits: x 0 left, 0.5 centre, 1 right; y 0 bottom,
  // 0.5 middle, 1 top.
  Vec2 align() const;

  // Set by an input field: a caret after the last character; a hidden text draws nothing.
  bool show_caret = false;
  bool hidden = false;
};

}  // namespace gy::ui
