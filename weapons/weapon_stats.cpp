/*
 * Finds the object carrying the tally, and the component on a kept reference; both give null when
 * there is none.
 */
#include "weapons/weapon_stats.h"

#include "platform/core/scene.h"

namespace gy {

SceneObject* weapon_stats::find(const Scene& scene) {
  weapon_stats* s = scene.find_component<weapon_stats>();
  return s ? s->object() : nullptr;
}

weapon_stats* weapon_stats::at(const ObjRef& ref) { return ref ? ref->get<weapon_stats>() : nullptr; }

}  // namespace gy
