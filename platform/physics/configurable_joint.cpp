#include "platform/physics/configurable_joint.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/world_impl.h"

namespace gy {

namespace {

// A rigid drive with a finite force is a servo running at this speed toward its target and
// stopping on it; its force is what limits it [units/s or rad/s].
constexpr float kServoSpeed = 100.0f;

// Bullet's six-axis constraint with a cap on each spring's force, so a finite drive never pushes
// harder than its maximum_force.
class Spring2 : public btGeneric6DofSpring2Constraint {
 public:
  using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;
  btScalar spring_cap[6] = {SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY};

  void getInfo2(btConstraintInfo2* info) override {
    btGeneric6DofSpring2Constraint::getInfo2(info);
    bool capped = false;
    for (btScalar c : spring_cap) capped = capped || c < SIMD_INFINITY;
    if (!capped) return;
    // The rows come angular x, y, z first, then linear x, y, z; each axis in use gives its limit
    // rows, then its motor row, then its spring row.
    int row = 0;
    auto axis_rows = [&](int limit, bool motor, bool spring, btScalar cap) {
      row += limit == 4 ? 2 : (limit ? 1 : 0);
      if (motor) ++row;
      if (spring) {
        if (cap < SIMD_INFINITY) {
          const int s = row * info->rowskip;
          info->m_lowerLimit[s] = std::max(info->m_lowerLimit[s], -cap);
          info->m_upperLimit[s] = std::min(info->m_upperLimit[s], cap);
        }
        ++row;
      }
    };
    for (int i = 0; i < 3; ++i) {
      const btRotationalLimitMotor2& m = m_angularLimits[i];
      if (m.m_currentLimit || m.m_enableMotor || m.m_enableSpring)
        axis_rows(m.m_currentLimit, m.m_enableMotor, m.m_enableSpring, spring_cap[3 + i]);
    }
    for (int i = 0; i < 3; ++i) {
      const btTranslationalLimitMotor2& m = m_linearLimits;
      if (m.m_currentLimit[i] || m.m_enableMotor[i] || m.m_enableSpring[i])
        axis_rows(m.m_currentLimit[i], m.m_enableMotor[i], m.m_enableSpring[i], spring_cap[i]);
    }
  }
};

bool soft(const SoftJointLimitSpring& s) { return s.spring > 0 && std::isfinite(s.spring); }

using AxisState = ConfigurableJoint::AxisState;

// The stiffest spring one step can integrate without blowing up, for the lighter of the two
// bodies along this axis.
float stiffness_cap(const btGeneric6DofSpring2Constraint& c, int axis, float dt) {
  const btRigidBody& a = c.getRigidBodyA();
  const btRigidBody& b = c.getRigidBodyB();
  // As Bullet weighs a spring: the mass, or for a turn the inertia about the joint's anchor.
  auto mass_along = [&](const btRigidBody& body, const btTransform& frame) -> btScalar {
    if (body.getInvMass() == 0) return SIMD_INFINITY;
    const btScalar m = 1 / body.getInvMass();
    if (axis < 3) return m;
    const btVector3 ax = const_cast<btGeneric6DofSpring2Constraint&>(c).getAxis(axis - 3);
    const btScalar l = (body.getInvInertiaTensorWorld() * ax).length();
    const btScalar rr = (frame.getOrigin() - body.getCenterOfMassPosition()).length2();
    return l > 0 ? m * rr + 1 / l : SIMD_INFINITY;
  };
  const btScalar m = std::min(mass_along(a, c.getCalculatedTransformA()), mass_along(b, c.getCalculatedTransformB()));
  return m < SIMD_INFINITY ? m / (dt * dt) : SIMD_INFINITY;
}

// The drive of one axis: pinned limits, a servo or a spring toward `target`.
void drive_axis(AxisState& st, const JointDrive& d, float target, bool limited, bool angular, float dt) {
  if (!(d.maximum_force > 0)) return;
  const float k = d.position_spring, c = d.position_damper, f = d.maximum_force;
  const float t = limited ? std::clamp(target, st.lo, st.hi) : target;
  if (std::isinf(k) && k > 0) {
    if (std::isinf(f) && !angular) {
      st.lo = st.hi = t;  // follows the target rigidly
    } else {
      // Turns go through the servo even when rigid: it takes the short way round when the target
      // crosses +-180 degrees, where limits pinned to the target would swing back a full turn.
      st.motor = st.servo = true;
      st.target = t;
      st.velocity = kServoSpeed;
      st.max_force = std::isinf(f) ? SIMD_INFINITY : f;
    }
  } else if (k > 0 || c > 0) {
    st.spring = true;
    st.stiffness = std::max(k, 0.0f);
    st.damping = std::isfinite(c) ? std::max(c, 0.0f) : 1e30f;
    st.equilibrium = t;
    st.spring_cap = std::isfinite(f) ? f * dt : kInfinity;
  }
}

// A soft limit: free inside, a spring back to the bound outside.
void soft_limit(AxisState& st, const SoftJointLimitSpring& s, float lo, float hi, float position) {
  st.lo = 1;
  st.hi = -1;
  if (position > hi || position < lo) {
    st.spring = true;
    st.stiffness = s.spring;
    st.damping = std::isfinite(s.damper) ? std::max(s.damper, 0.0f) : 1e30f;
    st.equilibrium = position > hi ? hi : lo;
  }
}

}  // namespace

Quat joint_basis(Vec3 primary, Vec3 secondary) {
  const Vec3 x = glm::length(primary) > 1e-6f ? glm::normalize(primary) : Vec3(1, 0, 0);
  Vec3 y = secondary - x * glm::dot(secondary, x);
  if (glm::length(y) < 1e-4f) {
    const Vec3 t = std::fabs(x.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
    y = t - x * glm::dot(t, x);
  }
  y = glm::normalize(y);
  const Vec3 z = glm::cross(x, y);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

namespace {
void limit_fields(FieldVisitor& f, const std::string& name, SoftJointLimit& l) {
  f((name + "_limit").c_str(), l.limit);
  f((name + "_bounciness").c_str(), l.bounciness);
  f((name + "_contact_distance").c_str(), l.contact_distance);
}
void spring_fields(FieldVisitor& f, const std::string& name, SoftJointLimitSpring& s) {
  f((name + "_spring").c_str(), s.spring);
  f((name + "_damper").c_str(), s.damper);
}
void drive_fields(FieldVisitor& f, const std::string& name, JointDrive& d) {
  f((name + "_position_spring").c_str(), d.position_spring);
  f((name + "_position_damper").c_str(), d.position_damper);
  f((name + "_maximum_force").c_str(), d.maximum_force);
}
}  // namespace

void ConfigurableJoint::fields(FieldVisitor& f) {
  Joint::fields(f);
  f("secondary_axis", secondary_axis);
  f("x_motion", x_motion);
  f("y_motion", y_motion);
  f("z_motion", z_motion);
  f("angular_x_motion", angular_x_motion);
  f("angular_y_motion", angular_y_motion);
  f("angular_z_motion", angular_z_motion);
  limit_fields(f, "linear", linear_limit);
  spring_fields(f, "linear_limit", linear_limit_spring);
  limit_fields(f, "low_angular_x", low_angular_x_limit);
  limit_fields(f, "high_angular_x", high_angular_x_limit);
  limit_fields(f, "angular_y", angular_y_limit);
  limit_fields(f, "angular_z", angular_z_limit);
  spring_fields(f, "angular_x_limit", angular_x_limit_spring);
  spring_fields(f, "angular_yz_limit", angular_yz_limit_spring);
  drive_fields(f, "x_drive", x_drive);
  drive_fields(f, "y_drive", y_drive);
  drive_fields(f, "z_drive", z_drive);
  f("rotation_drive_mode", rotation_drive_mode);
  drive_fields(f, "angular_x_drive", angular_x_drive);
  drive_fields(f, "angular_yz_drive", angular_yz_drive);
  drive_fields(f, "slerp_drive", slerp_drive);
  f("target_position", target_position);
}

Quat ConfigurableJoint::frame_rotation() const { return joint_basis(axis, secondary_axis); }

std::unique_ptr<btTypedConstraint> ConfigurableJoint::create(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                                             const btTransform& fb) {
  auto c = std::make_unique<Spring2>(a, b, fa, fb, RO_XYZ);
  for (int i = 0; i < 6; ++i) {
    c->setParam(BT_CONSTRAINT_STOP_ERP, physics_detail::kJointErp, i);
    c->setParam(BT_CONSTRAINT_ERP, physics_detail::kJointErp, i);
  }
  return c;
}

bool ConfigurableJoint::apply(btTypedConstraint& c, float dt, bool fresh) {
  auto& s = static_cast<Spring2&>(c);
  s.calculateTransforms();
  std::array<AxisState, 6> want;

  const JointMotion lin[3] = {x_motion, y_motion, z_motion};
  const JointDrive* lin_drive[3] = {&x_drive, &y_drive, &z_drive};
  const float limit = std::max(linear_limit.limit, 0.0f);
  for (int i = 0; i < 3; ++i) {
    AxisState& st = want[i];
    const bool limited = lin[i] == JointMotion::Limited;
    if (lin[i] == JointMotion::Locked) {
      st.lo = st.hi = 0;
      continue;
    }
    if (limited) {
      st.lo = -limit;
      st.hi = limit;
      st.bounce = std::clamp(linear_limit.bounciness, 0.0f, 1.0f);
    }
    drive_axis(st, *lin_drive[i], target_position[i], limited, false, dt);
    if (limited && soft(linear_limit_spring) && !st.spring && st.lo < st.hi)
      soft_limit(st, linear_limit_spring, -limit, limit, s.getRelativePivotPosition(i));
  }

  const JointMotion ang[3] = {angular_x_motion, angular_y_motion, angular_z_motion};
  const bool slerp = rotation_drive_mode == RotationDriveMode::Slerp;
  const JointDrive* ang_drive[3] = {slerp ? &slerp_drive : &angular_x_drive, slerp ? &slerp_drive : &angular_yz_drive,
                                    slerp ? &slerp_drive : &angular_yz_drive};
  const SoftJointLimitSpring* ang_spring[3] = {&angular_x_limit_spring, &angular_yz_limit_spring,
                                               &angular_yz_limit_spring};
  float lo_x = std::clamp(low_angular_x_limit.limit, -180.0f, 180.0f), hi_x = std::clamp(high_angular_x_limit.limit, -180.0f, 180.0f);
  if (lo_x > hi_x) std::swap(lo_x, hi_x);
  const float ylim = std::min(std::fabs(angular_y_limit.limit), 89.0f);  // the middle angle must stay clear of 90
  const float zlim = std::min(std::fabs(angular_z_limit.limit), 180.0f);
  // Bullet's angles measure this body against the connected one, the opposite of joint space:
  // a joint-space range lo..hi is -hi..-lo there. (Targets turn the same way through Bullet's own
  // decomposition of the target rotation.)
  const float lo[3] = {-hi_x * kDeg2Rad, -ylim * kDeg2Rad, -zlim * kDeg2Rad};
  const float hi[3] = {-lo_x * kDeg2Rad, ylim * kDeg2Rad, zlim * kDeg2Rad};
  const float bounce[3] = {std::max(low_angular_x_limit.bounciness, high_angular_x_limit.bounciness),
                           angular_y_limit.bounciness, angular_z_limit.bounciness};
  btVector3 target;
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(physics_detail::bt(glm::normalize(target_rotation))), target);
  for (int i = 0; i < 3; ++i) {
    AxisState& st = want[3 + i];
    const bool limited = ang[i] == JointMotion::Limited;
    if (ang[i] == JointMotion::Locked) {
      st.lo = st.hi = 0;
      continue;
    }
    if (limited) {
      st.lo = lo[i];
      st.hi = hi[i];
      st.bounce = std::clamp(bounce[i], 0.0f, 1.0f);
    }
    drive_axis(st, *ang_drive[i], target[i], limited, true, dt);
    if (limited && soft(*ang_spring[i]) && !st.spring && st.lo < st.hi)
      soft_limit(st, *ang_spring[i], lo[i], hi[i], s.getAngle(i));
  }

  // Springs stiffer than a step can carry are held at the most it can.
  for (int i = 0; i < 6; ++i)
    if (want[i].spring) want[i].stiffness = std::min(want[i].stiffness, stiffness_cap(s, i, dt));

  std::array<AxisState, 6>& was = applied_.v;
  bool changed = false;
  for (int i = 0; i < 6; ++i) {
    const AxisState& st = want[i];
    if (!fresh && st == was[i]) continue;
    changed = true;
    s.setLimit(i, st.lo, st.hi);
    s.setBounce(i, st.bounce);
    s.enableMotor(i, st.motor);
    s.setServo(i, st.servo);
    if (st.motor) {
      s.setServoTarget(i, st.target);
      s.setTargetVelocity(i, st.velocity);
      s.setMaxMotorForce(i, st.max_force);
    }
    s.enableSpring(i, st.spring);
    if (st.spring) {
      s.setStiffness(i, st.stiffness, false);
      s.setDamping(i, st.damping, true);
      s.setEquilibriumPoint(i, st.equilibrium);
    }
    s.spring_cap[i] = st.spring ? st.spring_cap : SIMD_INFINITY;
    was[i] = st;
  }
  return changed;
}

Vec3 ConfigurableJoint::current_position() const {
  auto* s = static_cast<btGeneric6DofSpring2Constraint*>(constraint());
  if (!s) return Vec3(0);
  s->calculateTransforms();
  return Vec3(s->getRelativePivotPosition(0), s->getRelativePivotPosition(1), s->getRelativePivotPosition(2));
}

Vec3 ConfigurableJoint::current_angles() const {
  auto* s = static_cast<btGeneric6DofSpring2Constraint*>(constraint());
  if (!s) return Vec3(0);
  s->calculateTransforms();
  return -Vec3(s->getAngle(0), s->getAngle(1), s->getAngle(2)) * kRad2Deg;
}

}  // namespace gy
