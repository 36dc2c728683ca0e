/*
 * Turns an alignment name into fractions by matching its beginning and end; a name that matches
 * nothing gives (0, 1), upper left.
 */
#include "platform/ui/text.h"

namespace gy::ui {

Vec2 Text::align() const {
  const std::string& a = alignment;
  Vec2 v(0, 1);
  if (a == "center" || a == "left" || a == "right" || a.starts_with("middle")) v.y = 0.5f;
  if (a.starts_with("lower") || a == "bottom") v.y = 0;
  if (a.ends_with("center") || a == "top" || a == "bottom") v.x = 0.5f;
  if (a.ends_with("right")) v.x = 1;
  return v;
}

}  // namespace gy::ui
