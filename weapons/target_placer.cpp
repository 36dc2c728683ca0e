#include "weapons/target_placer.h"

#include <cmath>

#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "weapons/messages.h"

namespace gy {

void target_placer::handlers(Handlers<target_placer>& h) { h.on(msg::PlaceTarget, &target_placer::PlaceTarget); }

SceneObject* target_placer::place(float ahead) {
  SceneObject* machine = scene().find_with_tag(tag::Machine);
  if (!machine || !dummy) return nullptr;
  if (!(ahead > 0) || !std::isfinite(ahead)) ahead = distance;
  // Along the machine's heading over the ground, whichever way it is tipped.
  Vec3 fwd = machine->forward();
  fwd.y = 0;
  fwd = glm::length(fwd) > 1e-3f ? glm::normalize(fwd) : Vec3(0, 0, 1);
  Vec3 at = machine->position() + fwd * ahead;
  if (PhysicsWorld* world = PhysicsWorld::of(scene())) {
    RaycastHit hit;
    // The ground below: the first solid thing under a point well above it, other than the machine.
    for (const RaycastHit& h : world->raycast_all(at + Vec3(0, 30, 0), Vec3(0, -1, 0), 60, kAllLayers, QueryTriggers::Ignore))
      if (h.object() && h.object()->top() != machine->top()) {
        at.y = h.point.y;
        break;
      }
  }
  // Its target looks back at the machine.
  const float yaw = std::atan2(-fwd.x, -fwd.z) * 57.2957795f;
  return scene().spawn(*dummy, at, euler(0, yaw, 0));
}

}  // namespace gy
