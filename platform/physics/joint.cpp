/*
 * Gives the joint components their common fields and their view of the live constraint. The
 * readers go through the world's record and return zero or null without one.
 */
#include "platform/physics/joint.h"

#include "platform/physics/world_impl.h"

namespace gy {

using physics_detail::gv;

void Joint::fields(FieldVisitor& f) {
  f("connected_body", connected_body);
  f("anchor", anchor);
  f("axis", axis);
  f("auto_configure_connected_anchor", auto_configure_connected_anchor);
  f("connected_anchor", connected_anchor);
  f("enable_collision", enable_collision);
  f("break_force", break_force);
  f("break_torque", break_torque);
}

// A world destroyed earlier has already cleared rec_, so nothing is called then.
Joint::~Joint() {
  if (physics_detail::JointRec* r = rec_.v) r->impl->remove_joint(r);
}

// A record can exist without a constraint, as after one of its bodies was removed.
bool Joint::is_active() const { return rec_.v && rec_.v->c; }

Vec3 Joint::current_force() const { return is_active() ? gv(rec_.v->feedback.m_appliedForceBodyA) : Vec3(0); }

Vec3 Joint::current_torque() const { return is_active() ? gv(rec_.v->feedback.m_appliedTorqueBodyA) : Vec3(0); }

PhysicsWorld* Joint::world() const { return rec_.v ? &rec_.v->impl->owner : nullptr; }

btTypedConstraint* Joint::constraint() const { return rec_.v ? rec_.v->c.get() : nullptr; }

}  // namespace gy
