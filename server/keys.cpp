/*
 * Validates, orders and encodes the keys and paths of the tree. Validation walks a key one UTF-8
 * sequence at a time, while ordering tries both keys as integers before it falls back to bytes.
 * Paths are split at slashes and encoded with a separator byte before each segment. The functions
 * share no state, and the encoders do not validate, so keys must be checked before they are
 * encoded.
 */
#include "server/keys.h"

#include <algorithm>

namespace gearyard::db {
namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed (overlong forms,
// surrogates and code points above U+10FFFF included).
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
  else return 0;
  // Must come before the loop, which reads up to len - 1 bytes past i.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code point that needs each length, indexed by len. The bytes C0 80 decode to 0, which
  // is below 0x80, so they are refused as overlong.
  static constexpr uint32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::optional<std::string> key_error(std::string_view key) {
  if (key.empty()) return "empty key";
  if (key.size() > kMaxKeyBytes) return "key longer than 768 bytes";
  for (std::size_t i = 0; i < key.size();) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7F) return "key contains a control character";
    switch (c) {
      case '.': case '$': case '#': case '[': case ']': case '/':
        return "key contains one of . $ # [ ] /";
      default: break;
    }
    const std::size_t len = utf8_sequence(key, i);
    if (len == 0) return "key is not valid UTF-8";
    i += len;
  }
  return std::nullopt;
}

std::optional<int32_t> int_key(std::string_view key) {
  // The longest value, "-2147483648", has 11 characters; the cap also keeps the int64_t sum below
  // from overflowing.
  if (key.empty() || key.size() > 11) return std::nullopt;
  std::size_t i = 0;
  const bool negative = key[0] == '-';
  if (negative) i = 1;
  if (i == key.size()) return std::nullopt;
  if (key[i] == '0') {
    if (key.size() == 1) return 0;
    return std::nullopt;  // "007" and "-0" are plain text keys
  }
  int64_t value = 0;
  for (; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return std::nullopt;
    value = value * 10 + (key[i] - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

bool key_less(std::string_view a, std::string_view b) {
  const auto ia = int_key(a);
  const auto ib = int_key(b);
  if (ia && ib) return *ia < *ib;
  // Exactly one key is an integer here, and it goes first: "10" sorts before "9a", though "9"
  // sorts before "10" by value.
  if (ia || ib) return ia.has_value();
  return a < b;  // std::string_view compares bytes as unsigned char
}

Path split_path(std::string_view text) {
  Path out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.emplace_back(text.substr(start, end - start));
    // After the last segment start becomes size() + 1, which ends the loop. Both "" and "/" give
    // an empty path, the root.
    start = end + 1;
  }
  return out;
}

std::string join_path(const Path& path) {
  std::string out;
  for (const auto& seg : path) {
    out += '/';
    out += seg;
  }
  return out.empty() ? "/" : out;
}

bool is_prefix(const Path& a, const Path& b) {
  // The size test goes first because std::equal reads a.size() elements of b.
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void append_segment(std::string& encoded, std::string_view key) {
  encoded += kSeparator;
  encoded += key;
}

std::string encode_path(const Path& path) {
  std::string out;
  for (const auto& seg : path) append_segment(out, seg);
  return out;
}

}  // namespace gearyard::db
