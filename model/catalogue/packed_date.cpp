/*
 * Packs moments into one signed 64-bit number by masking the ticks to 62 bits and setting the kind
 * above them, and unpacks by reversing those two steps.
 */
#include "model/catalogue/packed_date.h"

#include <charconv>

namespace gy {

int64_t pack_ticks(int64_t ticks, DateKind kind) {
  const uint64_t bits = (static_cast<uint64_t>(ticks) & static_cast<uint64_t>(kTicksMask)) |
                        (static_cast<uint64_t>(kind) << 62);
  // Local is 2, which sets bit 63, so a packed local date is a negative number and its decimal
  // text starts with a minus sign.
  return static_cast<int64_t>(bits);
}

int64_t pack_local(std::chrono::system_clock::time_point t) {
  int64_t ticks = utc_ticks(t);
  if (ticks < 0) ticks += int64_t{1} << 62;
  return pack_ticks(ticks, DateKind::Local);
}

int64_t pack_utc(std::chrono::system_clock::time_point t) { return pack_ticks(utc_ticks(t), DateKind::Utc); }

UnpackedDate unpack(int64_t packed) {
  const uint64_t bits = static_cast<uint64_t>(packed);
  return {static_cast<DateKind>(bits >> 62), static_cast<int64_t>(bits & static_cast<uint64_t>(kTicksMask))};
}

std::chrono::system_clock::time_point unpack_moment(int64_t packed) { return from_utc_ticks(unpack(packed).ticks); }

std::string packed_text(int64_t packed) { return std::to_string(packed); }

std::optional<int64_t> parse_packed(std::string_view text) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // "12x" is refused because reading stops before the end of the text.
  if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

}  // namespace gy
