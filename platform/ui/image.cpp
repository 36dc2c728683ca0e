/*
 * Turns the `fill_method` text into its enum by exact, case-sensitive match; any other text counts
 * as no partial fill.
 */
#include "platform/ui/image.h"

namespace gy::ui {

FillMethod Image::fill() const {
  if (fill_method == "horizontal") return FillMethod::Horizontal;
  if (fill_method == "vertical") return FillMethod::Vertical;
  if (fill_method == "radial") return FillMethod::Radial;
  return FillMethod::None;
}

}  // namespace gy::ui
