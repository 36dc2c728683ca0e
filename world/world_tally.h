#pragma once
// What the player has done to the world, for the state report: creatures killed by kind, and any
// other count a part of the world keeps (coins taken, money earned, buildings destroyed). It sits
// on the world's root object; counting where there is none (a test's bare scene) does nothing.
#include <map>
#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace gy {

struct world_tally : ComponentOf<world_tally> {
  GY_COMPONENT_NAME("world_tally")
  std::map<std::string, int, std::less<>> killed;  // by kind ("goblin", "chiken", ...)
  std::map<std::string, int, std::less<>> counts;  // other counts by name

  // The tally on the scene's world root, or null.
  static world_tally* of(const Scene& scene);
  static void count_kill(const Scene& scene, std::string_view kind);
  static void count(const Scene& scene, std::string_view name, int n = 1);
};

}  // namespace gy
