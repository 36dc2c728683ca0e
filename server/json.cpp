/*
 * Text is scanned for bracket depth first and reaches the parser only when that stays within the
 * limit; values go back out as compact text, with invalid UTF-8 replaced instead of thrown on.
 */
#include "server/json.h"

namespace gearyard::db {
namespace {

bool nesting_within(std::string_view text, std::size_t max_nesting) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // Quoted brackets add no depth, and the character after a backslash is skipped, so \" does
      // not end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[': case '{':
        if (++depth > max_nesting) return false;
        break;
      case ']': case '}':
        // A surplus closing bracket must not wrap the unsigned counter; the parser rejects such
        // text later.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace

Json parse_bounded(std::string_view text, std::size_t max_nesting) {
  if (!nesting_within(text, max_nesting)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

std::string to_text(const Json& value) {
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace gearyard::db
