#pragma once
// Holds the two bodies in the pose they had when the joint was made.
#include "platform/physics/joint.h"

namespace gy {

class FixedJoint : public JointOf<FixedJoint> {
 public:
  GY_COMPONENT_NAME("FixedJoint")
  Quat frame_rotation() const override { return identity_quat(); }
  std::unique_ptr<btTypedConstraint> create(btRigidBody& a, btRigidBody& b, const btTransform& frame_a,
                                           const btTransform& frame_b) override;
  bool apply(btTypedConstraint&, float, bool) override { return false; }
};

}  // namespace gy
