/*
 * Welds two bodies together with Bullet's fixed constraint.
 */
#include "platform/physics/fixed_joint.h"

#include "platform/physics/world_impl.h"

namespace gy {

std::unique_ptr<btTypedConstraint> FixedJoint::create(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                                      const btTransform& fb) {
  auto c = std::make_unique<btFixedConstraint>(a, b, fa, fb);
  // setParam() works per axis: 0..2 are linear and 3..5 angular.
  for (int i = 0; i < 6; ++i) c->setParam(BT_CONSTRAINT_STOP_ERP, physics_detail::kJointErp, i);
  return c;
}

}  // namespace gy
