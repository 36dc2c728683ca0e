/*
 * Maps a ray hit to scene objects; without a collider or body the result is null.
 */
#include "platform/physics/physics_types.h"

#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace gy {

SceneObject* RaycastHit::object() const { return collider ? collider->object() : nullptr; }

SceneObject* RaycastHit::transform() const {
  if (rigidbody) return rigidbody->object();
  return object();
}

}  // namespace gy
