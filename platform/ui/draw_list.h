#pragma once
// What the interface draws in one frame, in order, back to front: flat and rounded shapes,
// pictures and glyphs, each with its screen rectangle and clip. Built without a GPU (tests read
// it); the painter turns it into OpenGL calls.
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/geometry.h"

namespace gy {
class SceneObject;
}

namespace gy::ui {

struct Picture;

struct DrawItem {
  enum class Kind { Shape, Picture, Glyph };
  Kind kind = Kind::Shape;
  Rect rect;                   // screen pixels
  Color color{1, 1, 1, 1};
  Rect uv{Vec2(0), Vec2(1)};   // Picture and Glyph: part of the picture, v down from the top row
  float radius = 0;            // corner radius, pixels (a circle: half the smaller side)
  float softness = 0;          // edge blur, pixels (shadows)
  float border = 0;            // inner outline width, pixels
  Color border_color{0, 0, 0, 0};
  const Picture* picture = nullptr;  // Kind::Picture
  unsigned texture = 0;              // Kind::Picture: an OpenGL texture instead of a picture
  float radial_fill = -1;      // 0..1 shown part of a radial fill, -1 for none
  int radial_origin = 0;       // 0 bottom, 1 right, 2 top, 3 left
  bool clockwise = true;
  bool has_clip = false;
  Rect clip;                   // screen pixels
  const SceneObject* owner = nullptr;
};

using DrawList = std::vector<DrawItem>;

}  // namespace gy::ui
