#include "server/push_id.h"

#include <chrono>

namespace gearyard::db {
namespace {
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

PushIds::PushIds() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  rng_.seed(seed);
}

std::string PushIds::next() {
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return next_at(now.count());
}

std::string PushIds::next_at(int64_t unix_ms) {
  std::lock_guard lock(mutex_);
  // A clock stepping back must not make a smaller key: stay on the last millisecond.
  if (unix_ms <= last_ms_) {
    unix_ms = last_ms_;
    int i = 11;
    for (; i >= 0 && random_[static_cast<std::size_t>(i)] == 63; --i) {
      random_[static_cast<std::size_t>(i)] = 0;
    }
    if (i >= 0) {
      ++random_[static_cast<std::size_t>(i)];
    } else {
      ++unix_ms;  // 64^12 keys in one millisecond: move on to the next one
    }
  } else {
    for (auto& r : random_) r = static_cast<uint8_t>(rng_() & 63);
  }
  last_ms_ = unix_ms;

  std::string key(20, '-');
  uint64_t t = static_cast<uint64_t>(unix_ms);
  for (int i = 7; i >= 0; --i) {
    key[static_cast<std::size_t>(i)] = kAlphabet[t & 63];
    t >>= 6;
  }
  for (std::size_t i = 0; i < 12; ++i) key[8 + i] = kAlphabet[random_[i]];
  return key;
}

}  // namespace gearyard::db
