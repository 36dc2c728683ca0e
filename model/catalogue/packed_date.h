#pragma once
// The platform's 64-bit date encoding: ticks of 100 ns since 0001-01-01 00:00:00 in bits 0..61,
// the kind in bits 62..63 (0 unspecified, 1 UTC, 2 local). For the local kind the ticks are the
// UTC instant; decoding turns them back into the device's local time.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gy {

enum class DateKind { Unspecified = 0, Utc = 1, Local = 2 };

inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 in ticks
inline constexpr int64_t kTicksMask = (int64_t{1} << 62) - 1;

// A moment as ticks of the UTC clock since 0001-01-01.
inline int64_t utc_ticks(std::chrono::system_clock::time_point t) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  return kUnixEpochTicks + us * 10;
}
inline std::chrono::system_clock::time_point from_utc_ticks(int64_t ticks) {
  return std::chrono::system_clock::time_point(std::chrono::microseconds((ticks - kUnixEpochTicks) / 10));
}

// Packs a moment as a local date (what the game writes for publication and fuel times).
int64_t pack_local(std::chrono::system_clock::time_point t);
// Packs a moment as a UTC date (the vote time).
int64_t pack_utc(std::chrono::system_clock::time_point t);
// Packs clock ticks with an explicit kind, as they are.
int64_t pack_ticks(int64_t ticks, DateKind kind);

struct UnpackedDate {
  DateKind kind;
  int64_t ticks;  // for Local: the UTC instant; otherwise the clock reading
};
UnpackedDate unpack(int64_t packed);
// The moment a packed value stands for (local and UTC kinds; an unspecified one is read as UTC).
std::chrono::system_clock::time_point unpack_moment(int64_t packed);

// Decimal text of a packed value, and back (nothing when the text is not a 64-bit integer).
std::string packed_text(int64_t packed);
std::optional<int64_t> parse_packed(std::string_view text);

}  // namespace gy
