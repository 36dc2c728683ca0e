#pragma once
// A hinge: this body turns about `axis` through `anchor` relative to the connected body.
// The angle is this body's rotation about the axis relative to the connected body, positive by
// the usual right-hand rule of the axis (angle_axis(+a, axis)).
#include "platform/physics/joint.h"

namespace gy {

class HingeJoint : public JointOf<HingeJoint> {
 public:
  GY_COMPONENT_NAME("HingeJoint")

  struct Motor {
    float target_velocity = 0;  // [deg/s]
    float force = 0;            // maximum motor torque [N units]; 0: no motor, the hinge turns freely
  };
  struct Limits {
    float min = 0;  // [deg], -180..180
    float max = 0;  // [deg]
  };

  bool use_motor = false;
  Motor motor;
  bool use_limits = false;
  Limits limits;

  void fields(FieldVisitor& f) override;

  float angle() const;     // [deg]
  float velocity() const;  // [deg/s], this body relative to the connected one about the axis

  Quat frame_rotation() const override;
  std::unique_ptr<btTypedConstraint> create(btRigidBody& a, btRigidBody& b, const btTransform& frame_a,
                                           const btTransform& frame_b) override;
  bool apply(btTypedConstraint& c, float dt, bool fresh) override;

 private:
  struct Applied {
    bool motor = false;
    float velocity = 0, impulse = 0;
    bool limits = false;
    float lo = 0, hi = 0;
    bool set = false;
  };
  physics_detail::Fresh<Applied> applied_;
};

}  // namespace gy
