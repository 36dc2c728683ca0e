/*
 * Hands eight component classes to the registry one by one: the rigid body, four collider shapes
 * and three joints. Adding another physics component takes its header here and one more
 * register_component line, since nothing is picked up automatically.
 */
#include "platform/physics/register_physics.h"

#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

namespace gy {

void register_physics_components(ComponentRegistry& r) {
  register_component<RigidBody>(r);
  register_component<BoxCollider>(r);
  register_component<SphereCollider>(r);
  register_component<CapsuleCollider>(r);
  register_component<MeshCollider>(r);
  register_component<HingeJoint>(r);
  register_component<ConfigurableJoint>(r);
  register_component<FixedJoint>(r);
}

}  // namespace gy
