#pragma once
// The world's random draws. Each creature rolls its own dice, seeded from where and when it was
// made, so a headless run plays the same every time.
#include <cstdint>
#include <random>

#include "platform/core/scene_object.h"

namespace gy {

class Dice {
 public:
  Dice() = default;
  // Seeded from the object's position, its name and the scene's frame and clock.
  void seed_from(const SceneObject& o);
  // Uniform in [lo, hi], both included.
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  float range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  template <class List>
  auto& pick(List& list) {
    return list[static_cast<size_t>(range(0, static_cast<int>(list.size()) - 1))];
  }

 private:
  std::mt19937 engine_{12345};
};

}  // namespace gy
