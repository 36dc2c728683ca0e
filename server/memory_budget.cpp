/*
 * Keeps a lock-free count of the bytes in use, and the highest count since the last trim, which
 * decides when freed heap is worth returning.
 */
#include "server/memory_budget.h"

#include <malloc.h>

#include <algorithm>

namespace gearyard::db {

namespace {
constexpr std::size_t kTrimAbove = 32u << 20;  // bursts larger than this, or than an eighth of
                                               // the budget, give their pages back
}

bool MemoryBudget::try_take(std::size_t bytes) {
  std::size_t now = used_.load(std::memory_order_relaxed);
  do {
    // Subtracting avoids the overflow that now + bytes could have. A failed exchange reloads
    // `now`, so the limit is tested again.
    if (bytes > limit_ || now > limit_ - bytes) return false;
  } while (!used_.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  const std::size_t after = now + bytes;
  std::size_t peak = peak_since_trim_.load(std::memory_order_relaxed);
  while (after > peak && !peak_since_trim_.compare_exchange_weak(peak, after, std::memory_order_relaxed)) {
  }
  return true;
}

void MemoryBudget::give(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

void MemoryBudget::trim_if_quiet() {
  const std::size_t peak = peak_since_trim_.load(std::memory_order_relaxed);
  // With a 64 MiB limit the threshold is 8 MiB; a 16 MiB peak trims once use is down to 2 MiB.
  if (peak < std::min(kTrimAbove, limit_ / 8) || used() > peak / 8) return;
  std::size_t expected = peak;
  // Of several threads arriving together, the one that resets the peak does the trim.
  if (!peak_since_trim_.compare_exchange_strong(expected, used(), std::memory_order_relaxed)) return;
  malloc_trim(0);
}

}  // namespace gearyard::db
