#pragma once
// The six-axis joint. Its frame: x along `axis`, y along `secondary_axis` (made perpendicular to
// x; any perpendicular when the two are parallel), z = x cross y, at `anchor`. Each of the three
// linear and three angular axes is locked, limited or free.
//
// Limits: linear_limit bounds every limited linear axis to +-limit; angular x lies in
// [low_angular_x_limit, high_angular_x_limit], angular y in +-angular_y_limit (at most 90 degrees),
// angular z in +-angular_z_limit. A limit spring with a finite positive spring makes the limit
// soft: free inside, a spring (spring, damper) pulling back beyond it. Bounciness 0..1 makes the
// body bounce off a hard limit.
//
// Drives pull the joint towards target_position (linear, joint space) and target_rotation
// (relative to the pose the joint was made in; see joint.h for the sign). A drive with an infinite
// position_spring follows its target rigidly (limits pinned to the target when maximum_force is
// infinite, else a servo of that force); a finite one is a spring with that equilibrium, its force
// capped at maximum_force. A drive acts only on limited and free axes, and never past a limit.
#include <array>

#include "platform/physics/joint.h"

namespace gy {

enum class JointMotion : int { Locked = 0, Limited = 1, Free = 2 };
enum class RotationDriveMode : int { XAndYZ = 0, Slerp = 1 };

struct SoftJointLimit {
  float limit = 0;             // [units] or [deg]
  float bounciness = 0;        // 0..1
  float contact_distance = 0;  // kept for the content; the limits here are exact
};

struct SoftJointLimitSpring {
  float spring = 0;  // 0 or infinity: a hard limit
  float damper = 0;
};

struct JointDrive {
  float position_spring = 0;
  float position_damper = 0;
  float maximum_force = kInfinity;
};

class ConfigurableJoint : public JointOf<ConfigurableJoint> {
 public:
  GY_COMPONENT_NAME("ConfigurableJoint")

  Vec3 secondary_axis{0, 1, 0};

  JointMotion x_motion = JointMotion::Free, y_motion = JointMotion::Free, z_motion = JointMotion::Free;
  JointMotion angular_x_motion = JointMotion::Free, angular_y_motion = JointMotion::Free,
              angular_z_motion = JointMotion::Free;

  SoftJointLimit linear_limit;
  SoftJointLimitSpring linear_limit_spring;
  SoftJointLimit low_angular_x_limit, high_angular_x_limit, angular_y_limit, angular_z_limit;
  SoftJointLimitSpring angular_x_limit_spring, angular_yz_limit_spring;

  JointDrive x_drive, y_drive, z_drive;
  RotationDriveMode rotation_drive_mode = RotationDriveMode::XAndYZ;
  JointDrive angular_x_drive, angular_yz_drive, slerp_drive;

  Vec3 target_position{0};
  Quat target_rotation = identity_quat();

  void fields(FieldVisitor& f) override;

  // The joint's present state in joint space: position [units] and Euler angles x, y, z [deg]
  // (the angles the limits and drives act on).
  Vec3 current_position() const;
  Vec3 current_angles() const;

  Quat frame_rotation() const override;
  Vec3 secondary() const override { return secondary_axis; }
  std::unique_ptr<btTypedConstraint> create(btRigidBody& a, btRigidBody& b, const btTransform& frame_a,
                                           const btTransform& frame_b) override;
  bool apply(btTypedConstraint& c, float dt, bool fresh) override;

  // What one axis of the constraint is set to (radians on the angular axes).
  struct AxisState {
    float lo = 1, hi = -1, bounce = 0;
    bool motor = false, servo = false;
    float target = 0, velocity = 0, max_force = 0;
    bool spring = false;
    float stiffness = 0, damping = 0, equilibrium = 0, spring_cap = kInfinity;
    bool operator==(const AxisState&) const = default;
  };

 private:
  physics_detail::Fresh<std::array<AxisState, 6>> applied_;
};

// The joint frame of a primary and a secondary axis: columns x, y, z as described above.
Quat joint_basis(Vec3 primary, Vec3 secondary);

}  // namespace gy
