/*
 * Computes the canvas scale, falling back to 1 for unusable sizes.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

namespace gy::ui {

float Canvas::scale_for(Vec2 screen) const {
  if (!scale_with_screen) return scale_factor > 0 ? scale_factor : 1.0f;
  if (reference_resolution.x <= 0 || reference_resolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
  const float m = std::clamp(match, 0.0f, 1.0f);
  const float lw = std::log2(screen.x / reference_resolution.x);
  const float lh = std::log2(screen.y / reference_resolution.y);
  // A 2560x720 screen against 1280x720 at match 0.5 has lw 1 and lh 0, giving 2^0.5, about 1.41.
  return std::exp2(lw + (lh - lw) * m);
}

}  // namespace gy::ui
