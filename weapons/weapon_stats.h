#pragma once
// The tally of the fighting in this play: shots fired by the machine's weapons, hits on enemies,
// kills and explosions. One object of the scene carries it and the state report reads it. A
// weapon looks it up once and keeps the reference; without one (a bare test scene) nothing is
// counted.
#include "platform/core/component.h"

namespace gy {

struct weapon_stats : ComponentOf<weapon_stats> {
  GY_COMPONENT_NAME("weapon_stats")
  long long shots = 0;       // shots fired and rockets launched
  long long hits = 0;        // player shots that reached an enemy (a shell's burst counts once)
  long long kills = 0;       // enemies that went down
  long long explosions = 0;  // explosions made

  // The object carrying the scene's tally, or null (walks the scene: look it up once).
  static SceneObject* find(const Scene& scene);
  // The tally on a kept reference, or null.
  static weapon_stats* at(const ObjRef& ref);
};

}  // namespace gy
