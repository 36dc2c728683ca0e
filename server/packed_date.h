#pragma once
// The platform's 64-bit date value as the game stores it in "data_creation": 100 ns ticks since
// 0001-01-01 00:00:00 in bits 0-61, the kind in bits 62-63 (00 unspecified, 01 UTC, 10 local).
// For the kind local the ticks are the UTC instant, so the value does not depend on the zone.
#include <chrono>
#include <cstdint>
#include <string>

namespace gearyard::db {

enum class DateKind : uint64_t { kUnspecified = 0, kUtc = 1, kLocal = 2 };

int64_t packed_date(std::chrono::system_clock::time_point instant, DateKind kind);

// Decimal text of the local-kind value: a minus sign and 19 digits, as the game writes it.
std::string packed_local_date_text(std::chrono::system_clock::time_point instant);

}  // namespace gearyard::db
