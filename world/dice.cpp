/*
 * Folds an object's name, its exact position bits and the scene's frame, clock and routine count
 * into one 64-bit hash that seeds the engine.
 */
#include "world/dice.h"

#include <bit>
#include <functional>

#include "platform/core/scene.h"

namespace gy {

void Dice::seed_from(const SceneObject& o) {
  const Vec3 p = o.position();
  uint64_t h = std::hash<std::string>{}(o.name);
  auto mix = [&](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::bit_cast<uint32_t>(p.x));
  mix(std::bit_cast<uint32_t>(p.y));
  mix(std::bit_cast<uint32_t>(p.z));
  // Creatures made at one spot one after another still differ.
  static_assert(sizeof(uintptr_t) <= sizeof(uint64_t));
  if (const Scene* s = o.scene()) {
    mix(static_cast<uint64_t>(s->frame_count()));
    mix(std::bit_cast<uint64_t>(s->time()));
    mix(static_cast<uint64_t>(s->routine_count()));
  }
  // The upper half is folded into the lower so that it still counts after the cut to 32 bits.
  engine_.seed(static_cast<uint32_t>(h ^ (h >> 32)));
}

}  // namespace gy
