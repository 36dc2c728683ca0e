/*
 * Turns the hinge settings into a Bullet hinge constraint and reads angle and speed back from it.
 * frame_rotation() lays the hinge axis on the frame's z, the axis Bullet's hinge turns about.
 * apply() converts degrees to radians and pushes motor and limits only when they differ from
 * applied_, the values sent last.
 */
#include "platform/physics/hinge_joint.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/physics/world_impl.h"

namespace gy {

namespace {
// Bullet's hinge angle and motor measure this body (A) against the connected body (B) about the
// frame's z axis, which is the hinge axis.
constexpr float kSign = 1.0f;

// Needs a unit z. Taking y once |z.x| reaches 0.9 keeps t well away from parallel to z, where the
// projection would leave almost nothing to normalize.
Vec3 any_perpendicular(Vec3 z) {
  const Vec3 t = std::fabs(z.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  return glm::normalize(t - z * glm::dot(t, z));
}
}  // namespace

void HingeJoint::fields(FieldVisitor& f) {
  Joint::fields(f);
  f("use_motor", use_motor);
  f("motor_target_velocity", motor.target_velocity);
  f("motor_force", motor.force);
  f("use_limits", use_limits);
  f("limits_min", limits.min);
  f("limits_max", limits.max);
}

Quat HingeJoint::frame_rotation() const {
  const Vec3 z = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
  const Vec3 x = any_perpendicular(z);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

std::unique_ptr<btTypedConstraint> HingeJoint::create(btRigidBody& a, btRigidBody& b, const btTransform& fa,
                                                      const btTransform& fb) {
  return std::make_unique<btHingeConstraint>(a, b, fa, fb, false);
}

bool HingeJoint::apply(btTypedConstraint& c, float dt, bool fresh) {
  auto& h = static_cast<btHingeConstraint&>(c);
  Applied now;
  now.set = true;
  // A motor without force is no motor: the hinge turns freely.
  now.motor = use_motor && motor.force > 0 && std::isfinite(motor.target_velocity);
  if (now.motor) {
    now.velocity = kSign * motor.target_velocity * kDeg2Rad;
    // Bullet caps a motor by impulse per step: a force of 50 at dt 0.02 gives 1.
    now.impulse = std::isfinite(motor.force) ? motor.force * dt : 1e30f;
  }
  now.limits = use_limits;
  if (use_limits) {
    float lo = std::clamp(limits.min, -180.0f, 180.0f) * kDeg2Rad;
    float hi = std::clamp(limits.max, -180.0f, 180.0f) * kDeg2Rad;
    // Reversed limits are swapped: min 30, max -10 becomes -10..30.
    if (lo > hi) std::swap(lo, hi);
    if (kSign < 0) {
      std::swap(lo, hi);
      lo = -lo;
      hi = -hi;
    }
    now.lo = lo;
    now.hi = hi;
  }
  Applied& was = applied_.v;
  // A fresh constraint has none of these settings although applied_ may still match, so it always
  // gets them.
  const bool changed = fresh || !was.set || now.motor != was.motor || now.velocity != was.velocity ||
                       now.impulse != was.impulse || now.limits != was.limits || now.lo != was.lo || now.hi != was.hi;
  if (!changed) return false;
  if (now.motor)
    h.enableAngularMotor(true, now.velocity, now.impulse);
  else
    h.enableMotor(false);
  // A low limit above the high one, as in (1, -1), tells Bullet there is no limit.
  if (now.limits)
    h.setLimit(now.lo, now.hi, 0.9f, 0.3f, 1.0f);
  else
    h.setLimit(1, -1);
  was = now;
  return true;
}

float HingeJoint::angle() const {
  auto* h = static_cast<btHingeConstraint*>(constraint());
  return h ? kSign * h->getHingeAngle() * kRad2Deg : 0.0f;
}

float HingeJoint::velocity() const {
  auto* h = static_cast<btHingeConstraint*>(constraint());
  if (!h) return 0;
  // Column 2 of A's frame is the hinge axis, turned to world space to match the angular
  // velocities.
  const btVector3 axis_world = h->getRigidBodyA().getCenterOfMassTransform().getBasis() * h->getAFrame().getBasis().getColumn(2);
  const btVector3 rel = h->getRigidBodyA().getAngularVelocity() - h->getRigidBodyB().getAngularVelocity();
  return kSign * rel.dot(axis_world) * kRad2Deg;
}

}  // namespace gy
