/*
 * Cleaning walks the typed text one UTF-8 sequence at a time, drops what a name may not hold,
 * stops at the byte limit and trims the ends last. The validity check runs the same cleaning and
 * compares the results, so the two share one set of rules. Numbered names are tried upwards from 1
 * until the caller's test reports one free.
 */
#include "editor/save_names.h"

#include <cstdint>

namespace gy {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not a valid one.
size_t utf8_length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) n = 2, cp = b & 0x1F;
  else if ((b & 0xF0) == 0xE0) n = 3, cp = b & 0x0F;
  else if ((b & 0xF8) == 0xF0) n = 4, cp = b & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not characters.
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  // C1 control characters.
  if (cp >= 0x80 && cp < 0xA0) return 0;
  return n;
}

bool refused_ascii(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F) return true;
  switch (c) {
    case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*': return true;
    default: return false;
  }
}

}  // namespace

std::string clean_save_name(std::string_view typed) {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    const size_t n = utf8_length(typed, i);
    if (n == 0) {
      ++i;  // a stray byte
      continue;
    }
    // Single bytes alone need this test: the bytes of a longer sequence have their high bit set
    // and cannot be a separator.
    if (n == 1 && refused_ascii(typed[i])) {
      ++i;
      continue;
    }
    // Stops at the first character that does not fit instead of trying shorter ones after it: with
    // 119 bytes kept, a two-byte character ends the name.
    if (out.size() + n > kMaxSaveNameBytes) break;
    out.append(typed.substr(i, n));
    i += n;
  }
  // Trimming comes last because dropped characters and the cut can expose new ends: "/..a" becomes
  // "..a", then "a".
  size_t start = 0;
  while (start < out.size() && (out[start] == '.' || out[start] == ' ')) ++start;
  size_t end = out.size();
  while (end > start && (out[end - 1] == '.' || out[end - 1] == ' ')) --end;
  return out.substr(start, end - start);
}

bool is_save_name(std::string_view name) { return !name.empty() && clean_save_name(name) == name; }

std::string name_beside(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  for (unsigned n = 1;; ++n) {
    std::string candidate = std::string(name) + " " + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace gy
