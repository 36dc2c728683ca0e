#include "machine/root_body_fly.h"

#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void root_body_fly::update(float) {
  RigidBody* b = obj().get<RigidBody>();
  if (!b || b->is_kinematic) return;  // in the editor the body is held still anyway
  const Vec3 v = b->velocity();
  const Vec3 capped = glm::clamp(v, Vec3(-kMaxSpeed), Vec3(kMaxSpeed));
  if (capped != v) b->set_velocity(capped);
}

}  // namespace gy
