/*
 * Blends a line's colour linearly along its length; one negative component in the end colour turns
 * the whole fade off.
 */
#include "platform/render/line_renderer.h"

namespace gy {

Color LineRenderer::color_at(float t) const {
  const bool same = end_color.r < 0 || end_color.g < 0 || end_color.b < 0 || end_color.a < 0;
  const Color e = same ? color : end_color;
  return {color.r + (e.r - color.r) * t, color.g + (e.g - color.g) * t, color.b + (e.b - color.b) * t,
          color.a + (e.a - color.a) * t};
}

}  // namespace gy
