/*
 * Records what game code asks of a rigid body and answers questions about its state. Forces,
 * torques and explosions only add up in a pending record that the world empties at its next step,
 * while velocities also go straight to the Bullet body when it is simulated and not kinematic. The
 * pointer in rec_ ties the component to the world; while it is null, the readers fall back to the
 * object's pose or to zero.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace gy {

using physics_detail::bt;
using physics_detail::gv;

namespace {
glm::dvec3 d(Vec3 v) { return glm::dvec3(v); }
// Pushes and velocities that are not numbers are dropped: one would spoil the whole simulation.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void RigidBody::fields(FieldVisitor& f) {
  f("mass", mass);
  f("drag", drag);
  f("angular_drag", angular_drag);
  f("use_gravity", use_gravity);
  f("is_kinematic", is_kinematic);
  f("interpolate", interpolate);
  f("max_angular_velocity", max_angular_velocity);
  f("constraints", constraints);
  f("auto_center_of_mass", auto_center_of_mass);
  f("center_of_mass", center_of_mass);
}

RigidBody::~RigidBody() {
  // The world's record points back at this component, so it has to go before the component does.
  if (physics_detail::BodyRec* r = rec_.v) r->impl->remove_body(r);
}

bool RigidBody::in_world() const { return rec_.v && rec_.v->in_world; }

PhysicsWorld* RigidBody::world() const { return rec_.v ? &rec_.v->impl->owner : nullptr; }

Vec3 RigidBody::velocity() const {
  // A velocity still pending wins, so a caller reads back what it just set even while the body is
  // not simulated.
  if (pending_.v.velocity) return *pending_.v.velocity;
  return in_world() ? gv(rec_.v->body->getLinearVelocity()) : Vec3(0);
}

void RigidBody::set_velocity(Vec3 v) {
  if (!finite(v)) return;
  pending_.v.velocity = v;
  if (in_world() && !rec_.v->kinematic) {
    rec_.v->body->setLinearVelocity(bt(v));
    // Bullet does not move a sleeping body, so without this the new velocity would wait until
    // something else woke it.
    rec_.v->body->activate(true);
  }
}

Vec3 RigidBody::angular_velocity() const {
  if (pending_.v.angular_velocity) return *pending_.v.angular_velocity;
  return in_world() ? gv(rec_.v->body->getAngularVelocity()) : Vec3(0);
}

void RigidBody::set_angular_velocity(Vec3 w) {
  if (!finite(w)) return;
  pending_.v.angular_velocity = w;
  if (in_world() && !rec_.v->kinematic) {
    rec_.v->body->setAngularVelocity(bt(w));
    rec_.v->body->activate(true);
  }
}

Vec3 RigidBody::point_velocity(Vec3 p) const {
  // With no linear velocity, a spin of (0, 0, 2) and a point 3 units along x from the centre of
  // mass, the result is (0, 6, 0).
  return velocity() + glm::cross(angular_velocity(), p - world_center_of_mass());
}

Vec3 RigidBody::world_center_of_mass() const {
  if (in_world()) return gv(rec_.v->body->getCenterOfMassPosition());
  if (!object()) return Vec3(0);
  return auto_center_of_mass ? object()->position() : object()->transform_point(center_of_mass);
}

Vec3 RigidBody::inertia_tensor() const {
  if (!rec_.v) return Vec3(0);
  return gv(rec_.v->unit_inertia) * std::max(mass, 1e-4f);
}

void RigidBody::set_center_of_mass(Vec3 p) {
  center_of_mass = p;
  auto_center_of_mass = false;
  if (rec_.v) rec_.v->dirty = true;
}

void RigidBody::reset_center_of_mass() {
  auto_center_of_mass = true;
  if (rec_.v) rec_.v->dirty = true;
}

Vec3 RigidBody::position() const { return object() ? object()->position() : Vec3(0); }
Quat RigidBody::rotation() const { return object() ? object()->rotation() : identity_quat(); }
void RigidBody::move_position(Vec3 p) {
  if (object()) object()->set_position(p);
}
void RigidBody::move_rotation(Quat q) {
  if (object()) object()->set_rotation(q);
}

void RigidBody::wake_up() {
  pending_.v.wake = true;
  if (in_world() && !rec_.v->kinematic) rec_.v->body->activate(true);
}

void RigidBody::sleep() { pending_.v.sleep = true; }

bool RigidBody::is_sleeping() const {
  return in_world() && !rec_.v->kinematic && rec_.v->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::add_force(Vec3 f, ForceMode mode) {
  if (!finite(f)) return;
  Pending& p = pending_.v;
  switch (mode) {
    case ForceMode::Force: p.force += d(f); break;
    // Turned into a force with the mass at the time of the call: acceleration 3 on mass 2 adds 6,
    // and a later change of mass does not alter it.
    case ForceMode::Acceleration: p.force += d(f) * double(std::max(mass, 1e-4f)); break;
    case ForceMode::Impulse: p.impulse += d(f); break;
    case ForceMode::VelocityChange: p.velocity_change += d(f); break;
  }
  p.any = true;
}

void RigidBody::add_relative_force(Vec3 f, ForceMode mode) { add_force(rotation() * f, mode); }

void RigidBody::add_force_at_position(Vec3 f, Vec3 at, ForceMode mode) {
  if (!finite(f) || !finite(at)) return;
  Pending& p = pending_.v;
  glm::dvec3 force = d(f);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) force *= double(std::max(mass, 1e-4f));
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    p.force_at += force;
    // The moment is taken about the world origin, so pushes at different points can be summed
    // before the centre of mass is final. A force (0, 0, 1) at (2, 0, 0) adds (0, -2, 0). About a
    // centre c the torque is moment minus cross(c, force_at), which is why force_at is kept apart
    // from the central force.
    p.moment += glm::cross(d(at), force);
  } else {
    p.impulse_at += force;
    p.impulse_moment += glm::cross(d(at), force);
  }
  p.any = true;
}

void RigidBody::add_torque(Vec3 t, ForceMode mode) {
  if (!finite(t)) return;
  Pending& p = pending_.v;
  switch (mode) {
    case ForceMode::Force: p.torque += d(t); break;
    // Kept apart from torque because turning it into one takes the inertia tensor, not just the
    // mass.
    case ForceMode::Acceleration: p.angular_acceleration += d(t); break;
    case ForceMode::Impulse: p.angular_impulse += d(t); break;
    case ForceMode::VelocityChange: p.angular_velocity_change += d(t); break;
  }
  p.any = true;
}

void RigidBody::add_relative_torque(Vec3 t, ForceMode mode) { add_torque(rotation() * t, mode); }

void RigidBody::add_explosion_force(float force, Vec3 center, float radius, float upwards, ForceMode mode) {
  if (!std::isfinite(force) || !finite(center) || !std::isfinite(radius) || !std::isfinite(upwards)) return;
  pending_.v.explosions.push_back({force, center, radius, upwards, mode});
  pending_.v.any = true;
}

}  // namespace gy
