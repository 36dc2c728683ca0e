/*
 * Packs a clock instant and its kind into one 64-bit integer, and prints the local form as decimal
 * text.
 */
#include "server/packed_date.h"

namespace gearyard::db {
namespace {
constexpr int64_t kTicksTo1970 = 621355968000000000;  // 0001-01-01 to 1970-01-01 [Units: 100 ns]
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
}  // namespace

int64_t packed_date(std::chrono::system_clock::time_point instant, DateKind kind) {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  int64_t ticks = std::chrono::duration_cast<Ticks>(instant.time_since_epoch()).count() + kTicksTo1970;
  // Wraps an instant before year 1 into 62 bits: -1 becomes 2^62 - 1.
  if (ticks < 0) ticks += int64_t{1} << 62;
  const uint64_t bits = (static_cast<uint64_t>(ticks) & kTicksMask) |
                        (static_cast<uint64_t>(kind) << 62);
  // kLocal is 2, which sets bit 63, so local values come out negative.
  return static_cast<int64_t>(bits);
}

std::string packed_local_date_text(std::chrono::system_clock::time_point instant) {
  return std::to_string(packed_date(instant, DateKind::kLocal));
}

}  // namespace gearyard::db
