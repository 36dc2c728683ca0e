// One physics step, and the poses going in and out of it.
#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace gy::physics_detail {

namespace {

// Narrows the sums kept in double precision to Bullet's scalar, after the arithmetic is done.
btVector3 bt(const glm::dvec3& v) { return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z)); }
glm::dvec3 dv(const btVector3& v) { return glm::dvec3(v.x(), v.y(), v.z()); }
bool zero(const glm::dvec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Rebuilds the inertia tensor in world axes as R * I * R^T from the inverse diagonal Bullet
// stores. An inverse of 0 means the axis cannot be turned, and is mapped to 0 so that it asks for
// no torque instead of dividing by zero.
btMatrix3x3 world_inertia(const btRigidBody& body) {
  const btMatrix3x3& r = body.getWorldTransform().getBasis();
  const btVector3 inv = body.getInvInertiaDiagLocal();
  const btVector3 i(inv.x() ? 1 / inv.x() : 0, inv.y() ? 1 / inv.y() : 0, inv.z() ? 1 / inv.z() : 0);
  return r.scaled(i) * r.transpose();
}

bool finite(const btTransform& t) {
  const btVector3& p = t.getOrigin();
  const btQuaternion q = t.getRotation();
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()) && std::isfinite(q.x()) &&
         std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

// Takes the pose of the object itself. Bullet's transforms sit at the centre of mass, so callers
// first multiply by the inverse of `com`.
void set_object_pose(SceneObject& o, const btTransform& obj) {
  o.set_pose(gv(obj.getOrigin()), gq(obj.getRotation()));
}

}  // namespace

// Runs one tick in a fixed order: structure and poses go in, queued forces and joints are applied,
// Bullet steps, and then poses, joint breaks and touches are read out. apply_pending must see the
// synced poses, since it takes moments about the current centre of mass.
void Impl::step(float dt) {
  prepare();
  sync_poses(true);
  for (auto& b : bodies)
    if (b->participating && b->in_world) apply_pending(*b, dt);
  sync_joints(dt);
  for (auto& j : joints) {
    // The solver fills feedback only for joints it solves. Without clearing, a joint whose bodies
    // sleep would keep an old force and could break from it in check_breaks.
    j->feedback.m_appliedForceBodyA.setZero();
    j->feedback.m_appliedTorqueBodyA.setZero();
    j->feedback.m_appliedForceBodyB.setZero();
    j->feedback.m_appliedTorqueBodyB.setZero();
  }
  // With 0 substeps Bullet advances by exactly dt in one step and does no time keeping or
  // interpolation of its own.
  world->stepSimulation(dt, 0);
  ++steps;
  write_back();
  check_breaks(dt);
  collect_touches();
  poses_stale = true;
}

// Kinematic bodies go where their objects are; dynamic bodies whose objects were moved by the
// game jump there.
void Impl::sync_poses(bool) {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.participating || !b.in_world) continue;
    const uint64_t st = chain_stamp(b.comp->object(), nullptr);
    if (st == b.stamp) continue;
    // Stored before the finite check, so a bad pose is looked at once and not again until the
    // object moves.
    b.stamp = st;
    const btTransform t = body_pose_from_object(b);
    if (!finite(t)) continue;  // an object moved to no place keeps its body where it was
    if (b.kinematic) {
      // Only the current transform moves: the interpolation transform keeps the last step's pose,
      // so the step sees the move as the body's velocity.
      b.body->setWorldTransform(t);
    } else {
      b.body->setCenterOfMassTransform(t);
      // Moving a sleeping body does not wake it; without this it would hang where it was put.
      b.body->activate(true);
    }
    // The broadphase still holds the old box, and pairs and queries would miss the body at its new
    // place.
    world->updateSingleAabb(b.body.get());
    place_triggers(b, false);
  }
}

// Hands Bullet what the game queued since the last step, then clears it. Set velocities go first
// so that impulses and velocity changes add to them. A kinematic body takes none of it, but its
// queue is still emptied, so nothing old is released if it turns dynamic.
void Impl::apply_pending(BodyRec& b, float dt) {
  RigidBody::Pending& p = b.comp->pending();
  Body& body = *b.body;
  const bool pending = p.any || p.velocity || p.angular_velocity || p.wake || p.sleep;
  if (!b.kinematic) {
    if (p.velocity) body.setLinearVelocity(gy::physics_detail::bt(*p.velocity));
    if (p.angular_velocity) body.setAngularVelocity(gy::physics_detail::bt(*p.angular_velocity));
    if (p.velocity || p.angular_velocity) body.activate(true);
    if (p.any) {
      const glm::dvec3 c = dv(body.getCenterOfMassPosition());
      const glm::dvec3 f = p.force + p.force_at;
      // `moment` is summed about the world origin and is shifted here to the centre of mass. A
      // force of 10 along y at x = 3 has moment 30 about z; with the centre at x = 1, taking off 1
      // * 10 leaves 20, the force times its true arm of 2.
      glm::dvec3 t = p.torque + (p.moment - glm::cross(c, p.force_at));
      btVector3 torque = bt(t);
      if (!zero(p.angular_acceleration)) torque += world_inertia(body) * bt(p.angular_acceleration);
      body.applyCentralForce(bt(f));
      body.applyTorque(torque);
      const glm::dvec3 j = p.impulse + p.impulse_at;
      const glm::dvec3 l = p.angular_impulse + (p.impulse_moment - glm::cross(c, p.impulse_at));
      if (!zero(j)) body.applyCentralImpulse(bt(j));
      if (!zero(l)) body.applyTorqueImpulse(bt(l));
      if (!zero(p.velocity_change))
        body.setLinearVelocity(body.getLinearVelocity() + bt(p.velocity_change) * body.getLinearFactor());
      if (!zero(p.angular_velocity_change))
        body.setAngularVelocity(body.getAngularVelocity() + bt(p.angular_velocity_change) * body.getAngularFactor());
      for (const RigidBody::Explosion& e : p.explosions) {
        const btVector3 com = body.getCenterOfMassPosition();
        const btVector3 centre = gy::physics_detail::bt(e.center);
        const btScalar dist = (com - centre).length();
        if (e.radius > 0 && dist >= e.radius) continue;
        // The push fades linearly with the distance to the centre of mass: radius 5 and distance 2
        // leave 0.6, so a force of 100 pushes with 60. A radius of 0 or less means no limit and no
        // fading.
        const btScalar falloff = e.radius > 0 ? 1 - dist / e.radius : 1;
        // `upwards` lowers the centre for the direction only, which tilts the push up; the falloff
        // above still uses the real centre. A body right on the lowered centre is pushed straight
        // up.
        btVector3 dir = com - (centre - btVector3(0, e.upwards, 0));
        dir = dir.length2() > 1e-12f ? dir.normalized() : btVector3(0, 1, 0);
        const btVector3 push = dir * (e.force * falloff);
        switch (e.mode) {
          case ForceMode::Force: body.applyCentralForce(push); break;
          // Dividing by the inverse mass multiplies by the mass, so bodies of different mass get
          // the same acceleration.
          case ForceMode::Acceleration: body.applyCentralForce(push / body.getInvMass()); break;
          case ForceMode::Impulse: body.applyCentralImpulse(push); break;
          case ForceMode::VelocityChange: body.setLinearVelocity(body.getLinearVelocity() + push * body.getLinearFactor()); break;
        }
      }
      body.activate(true);
    }
    if (p.wake) body.activate(true);
    // Comes after the wake and the pushes, so sleep wins when several are asked for in one tick.
    if (p.sleep) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.setActivationState(ISLAND_SLEEPING);
    }
    if (body.isActive()) {
      // Damping as the content's drag values expect: v / (1 + drag dt).
      const RigidBody& rb = *b.comp;
      // Dividing can slow a body but never reverse it, however large the drag: drag 2 and dt 0.02
      // turn a speed of 5.2 into 5.
      if (rb.drag > 0) body.setLinearVelocity(body.getLinearVelocity() / (1 + rb.drag * dt));
      if (rb.angular_drag > 0) body.setAngularVelocity(body.getAngularVelocity() / (1 + rb.angular_drag * dt));
    }
  }
  if (pending) {  // most bodies have nothing pending: their record is already clear
    p.force = p.force_at = p.moment = p.torque = p.angular_acceleration = glm::dvec3(0);
    p.impulse = p.impulse_at = p.impulse_moment = p.angular_impulse = glm::dvec3(0);
    p.velocity_change = p.angular_velocity_change = glm::dvec3(0);
    p.explosions.clear();
    p.velocity.reset();
    p.angular_velocity.reset();
    p.wake = p.sleep = p.any = false;
  }
  // Taken last, so these are the velocities and pose Bullet starts the step with. velocity_at
  // needs them after the solver has changed the velocities, write_back to undo a failed step, and
  // blend_poses as the start of the blend.
  b.v0 = body.getLinearVelocity();
  b.w0 = body.getAngularVelocity();
  b.before_step = body.getWorldTransform();
}

// Copies simulated poses to the objects of dynamic bodies. A body that fell asleep during this
// very step is no longer active, so its pose is also compared with before_step, or its last move
// would be lost.
void Impl::write_back() {
  std::vector<BodyRec*> moved;
  moved.reserve(bodies.size());
  for (auto& b : bodies)
    if (b->participating && b->in_world && !b->kinematic &&
        (b->body->isActive() || b->body->getWorldTransform() != b->before_step))
      moved.push_back(b.get());
  // Parents first, so a body below another body lands where its own physics put it.
  const bool one_depth = std::all_of(moved.begin(), moved.end(), [&](const BodyRec* x) { return x->depth == moved[0]->depth; });
  if (!one_depth)
    std::stable_sort(moved.begin(), moved.end(), [](const BodyRec* x, const BodyRec* y) { return x->depth < y->depth; });
  // A body blown up by impossible forces goes back to where it was, at rest.
  for (BodyRec* b : moved)
    if (!finite(b->body->getWorldTransform()) || !std::isfinite(b->body->getLinearVelocity().length2()) ||
        !std::isfinite(b->body->getAngularVelocity().length2())) {
      // Done before any object pose is written, so a NaN does not reach the scene or the bodies'
      // children.
      b->body->setCenterOfMassTransform(b->before_step);
      b->body->setLinearVelocity(btVector3(0, 0, 0));
      b->body->setAngularVelocity(btVector3(0, 0, 0));
    }
  for (BodyRec* b : moved) set_object_pose(*b->comp->object(), b->body->getWorldTransform() * b->com.inverse());
  for (BodyRec* b : moved) {
    // Stamps are taken once all the poses are written, so that sync_poses does not mistake these
    // moves for ones made by the game.
    b->stamp = chain_stamp(b->comp->object(), nullptr);
    place_triggers(*b, false);
  }
}

void Impl::check_breaks(float) {
  for (auto& jp : joints) {
    JointRec& j = *jp;
    if (!j.c || !j.a) continue;
    const Joint& jc = *j.comp;
    // Only a joint with both limits infinite is skipped; if one is finite, the other simply never
    // trips in the comparison below.
    if (!std::isfinite(jc.break_force) && !std::isfinite(jc.break_torque)) continue;
    const btVector3 f = j.feedback.m_appliedForceBodyA;
    const btVector3 t = j.feedback.m_appliedTorqueBodyA;
    const btTransform& ca = j.a->body->getCenterOfMassTransform();
    const btVector3 anchor = ca * (j.a->com.inverse() * j.frame_a).getOrigin();
    // Bullet gives the torque about body A's centre of mass, which includes the lever of the joint
    // force. With 100 along y at an anchor 0.5 along x, 50 of the torque about z is only that
    // lever; taking it off leaves the load at the anchor.
    const btVector3 t_anchor = t - (anchor - ca.getOrigin()).cross(f);
    const float force = f.length();
    if (force > jc.break_force || t_anchor.length() > jc.break_torque) {
      // A sleeping body held up by the joint would stay in mid-air after the break unless woken.
      j.a->body->activate(true);
      if (j.b) j.b->body->activate(true);
      destroy_constraint(j);
      set_broken(j.comp);
      // The event carries the force even when it was the torque that broke the joint.
      breaks.push_back({ObjRef(j.comp->object()), j.comp, j.id, force});
    }
  }
}

Vec3 Impl::velocity_at(const BodyRec* b, const btVector3& p, bool) const {
  if (!b || !b->in_world) return Vec3(0);
  // Bullet works out a kinematic body's velocity from its move inside the step, so v0, taken
  // before, would be one step late. Dynamic bodies use v0 and w0 instead, because the solver has
  // already changed their current velocities.
  if (b->kinematic) {
    const btRigidBody& body = *b->body;
    return gv(body.getLinearVelocity() + body.getAngularVelocity().cross(p - body.getCenterOfMassPosition()));
  }
  return gv(b->v0 + b->w0.cross(p - b->before_step.getOrigin()));
}

// Interpolated bodies show a pose between the last two steps while the frame is drawn.
void Impl::blend_poses() {
  const Clock& clock = scene.clock();
  const double fd = clock.fixed_delta;
  // Tracks how far the frame has run past the last step: a frame of 0.05 with two steps of 0.02
  // leaves 0.01, an alpha of 0.5.
  accumulator += double(clock.delta_time) - steps_this_frame * fd;
  if (accumulator >= fd) accumulator = 0;  // the scene dropped time it could not catch up on
  if (accumulator < 0) accumulator = 0;
  steps_this_frame = 0;
  const btScalar alpha = fd > 0 ? btScalar(accumulator / fd) : 0;
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.participating || !b.in_world || b.kinematic || !b.comp->interpolate || !b.body->isActive()) continue;
    const btTransform& cur = b.body->getWorldTransform();
    btTransform blend;
    blend.setOrigin(b.before_step.getOrigin().lerp(cur.getOrigin(), alpha));
    blend.setRotation(b.before_step.getRotation().slerp(cur.getRotation(), alpha));
    SceneObject& o = *b.comp->object();
    set_object_pose(o, blend * b.com.inverse());
    // Keeps sync_poses from reading the blended pose back into the body as a move by the game.
    b.stamp = chain_stamp(&o, nullptr);
    b.shows_blend = true;
  }
}

// Undoes blend_poses by putting the simulated pose back on each object that still shows a blend,
// so that moves relative to the current pose do not start from the drawn one.
void Impl::restore_poses() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.shows_blend) continue;
    b.shows_blend = false;
    if (!b.participating || !b.in_world) continue;
    SceneObject& o = *b.comp->object();
    if (chain_stamp(&o, nullptr) != b.stamp) continue;  // the game moved it; that pose wins
    set_object_pose(o, b.body->getWorldTransform() * b.com.inverse());
    b.stamp = chain_stamp(&o, nullptr);
  }
}

}  // namespace gy::physics_detail
