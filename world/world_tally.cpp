/*
 * Keeps running totals by name in two maps on the world's root object, which is looked up again
 * for each count.
 */
#include "world/world_tally.h"

#include "platform/core/scene.h"
#include "world/world_names.h"

namespace gy {

world_tally* world_tally::of(const Scene& scene) {
  SceneObject* w = scene.find_root(part::World);
  return w ? w->get<world_tally>() : nullptr;
}

void world_tally::count_kill(const Scene& scene, std::string_view kind) {
  if (world_tally* t = of(scene)) {
    // std::less<> lets find() take the string_view directly; a std::string is built for a kind's
    // first kill alone.
    auto it = t->killed.find(kind);
    if (it == t->killed.end()) it = t->killed.emplace(std::string(kind), 0).first;
    ++it->second;
  }
}

void world_tally::count(const Scene& scene, std::string_view name, int n) {
  if (world_tally* t = of(scene)) {
    auto it = t->counts.find(name);
    if (it == t->counts.end()) it = t->counts.emplace(std::string(name), 0).first;
    it->second += n;
  }
}

}  // namespace gy
