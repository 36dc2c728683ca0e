#pragma once
// Keys for POST: 20 characters, the first 8 the time in milliseconds, the other 12 random, from an
// alphabet in ASCII order, so keys made later sort later. Within one millisecond the random part
// is counted up, so every key of one process is unique and strictly increasing.
#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace gearyard::db {

class PushIds {
 public:
  PushIds();
  std::string next();
  // The key for a given time; exposed for tests of the ordering.
  std::string next_at(int64_t unix_ms);

 private:
  std::mutex mutex_;
  int64_t last_ms_ = -1;
  std::array<uint8_t, 12> random_{};
  std::mt19937_64 rng_;
};

}  // namespace gearyard::db
