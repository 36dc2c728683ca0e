/*
 * Turns a scene description into a Bullet world in one pass: shapes and bodies first, then hinges,
 * six-axis and fixed joints that refer to those bodies by index, and last the joints' entry into
 * the world. Bullet keeps plain pointers to what it is given, so the class's vectors own each
 * object and must hold it for as long as the world may use it. The destructor therefore empties
 * the world before the members go.
 */
#include "raw_bullet.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <glm/gtc/quaternion.hpp>

namespace gy::bench {

namespace {

// Bullet's box shapes take half extents, which is why sizes are halved before they come through
// here.
btVector3 bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
constexpr btScalar kJointErp = 0.8f;

}  // namespace

RawWorld::RawWorld(const scenarios::PhysicsScene& layout) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
  world_->setGravity(btVector3(0, -9.81f, 0));
  world_->getSolverInfo().m_numIterations = 10;
  for (const scenarios::BodyLayout& b : layout.bodies) {
    btCollisionShape* shape = nullptr;
    if (b.parts.size() == 1 && b.parts[0].position == Vec3(0)) {
      shapes_.push_back(std::make_unique<btBoxShape>(bt(b.parts[0].size * 0.5f)));
      shape = shapes_.back().get();
    } else {
      // The compound gets its own bounding tree and room for its parts. It does not own its
      // children, so they go into shapes_ beside it.
      auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
      for (const scenarios::BoxPart& p : b.parts) {
        shapes_.push_back(std::make_unique<btBoxShape>(bt(p.size * 0.5f)));
        compound->addChildShape(btTransform(bt(p.rotation), bt(p.position)), shapes_.back().get());
      }
      shape = compound.get();
      shapes_.push_back(std::move(compound));
    }
    btVector3 inertia(0, 0, 0);
    // Mass 0 means a static body to Bullet, and its inertia must stay zero.
    if (b.mass > 0) shape->calculateLocalInertia(b.mass, inertia);
    states_.push_back(std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), bt(b.position))));
    btRigidBody::btRigidBodyConstructionInfo ci(b.mass, states_.back().get(), shape, inertia);
    ci.m_friction = 0.6f;
    bodies_.push_back(std::make_unique<btRigidBody>(ci));
    bodies_.back()->setSleepingThresholds(0.1f, 0.1f);
    world_->addRigidBody(bodies_.back().get());
  }
  // Frames at body a's origin; body b's frame is the same place seen from b.
  auto frames = [&](int a, int b, Quat rot, btTransform& fa, btTransform& fb) {
    fa = btTransform(bt(rot), btVector3(0, 0, 0));
    const btTransform wa(btQuaternion::getIdentity(), bt(layout.bodies[size_t(a)].position));
    fb = b >= 0 ? btTransform(btQuaternion::getIdentity(), bt(layout.bodies[size_t(b)].position)).inverse() * wa * fa
                : wa * fa;
  };
  auto body = [&](int i) -> btRigidBody& { return i >= 0 ? *bodies_[size_t(i)] : btTypedConstraint::getFixedBody(); };
  for (const scenarios::HingeLayout& h : layout.hinges) {
    // The hinge turns about the frame's z axis.
    const Vec3 z = glm::normalize(h.axis);
    // Builds an axis perpendicular to z from world x, or from world y when z is within about 26
    // degrees of x and the remainder would be too short to normalize well. The hinge axis must not
    // be zero.
    const Vec3 x = std::fabs(z.x) < 0.9f ? glm::normalize(Vec3(1, 0, 0) - z * z.x) : glm::normalize(Vec3(0, 1, 0) - z * z.y);
    const Quat rot = glm::normalize(glm::quat_cast(glm::mat3(x, glm::cross(z, x), z)));
    btTransform fa, fb;
    frames(h.a, h.b, rot, fa, fb);
    auto c = std::make_unique<btHingeConstraint>(body(h.a), body(h.b), fa, fb, false);
    // Bullet wants radians per second and a largest impulse, not a force: 90 degrees become about
    // 1.57, and a force of 100 becomes 2 over a 0.02 s step. Stepping with another dt changes the
    // motor's strength.
    if (h.motor_force > 0) c->enableAngularMotor(true, h.motor_speed * 3.14159265f / 180, h.motor_force * 0.02f);
    constraints_.push_back(std::move(c));
  }
  for (const scenarios::SixAxisLayout& s : layout.six_axis) {
    btTransform fa, fb;
    frames(s.a, s.b, identity_quat(), fa, fb);
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(body(s.a), body(s.b), fa, fb, RO_XYZ);
    for (int i = 0; i < 6; ++i) {
      c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, i);
      c->setParam(BT_CONSTRAINT_ERP, kJointErp, i);
    }
    for (int i = 0; i < 3; ++i) {
      const scenarios::Axis l = s.linear[i], a = s.angular[i];
      const float lim = s.linear_limit;
      // In Bullet equal limits lock an axis and a lower limit above the upper one frees it, hence
      // 0, 0 and 1, -1. A limit of 0.5 gives -0.5 to 0.5.
      c->setLimit(i, l == scenarios::Axis::Locked ? 0 : l == scenarios::Axis::Limited ? -lim : 1,
                  l == scenarios::Axis::Locked ? 0 : l == scenarios::Axis::Limited ? lim : -1);
      c->setLimit(3 + i, a == scenarios::Axis::Locked ? 0 : 1, a == scenarios::Axis::Locked ? 0 : -1);
    }
    constraints_.push_back(std::move(c));
  }
  for (const scenarios::FixedLayout& f : layout.fixed) {
    btTransform fa, fb;
    frames(f.a, f.b, identity_quat(), fa, fb);
    auto c = std::make_unique<btFixedConstraint>(body(f.a), body(f.b), fa, fb);
    for (int i = 0; i < 6; ++i) c->setParam(BT_CONSTRAINT_STOP_ERP, kJointErp, i);
    constraints_.push_back(std::move(c));
  }
  // The flag turns off collisions between the two joined bodies, which may touch or overlap.
  for (auto& c : constraints_) world_->addConstraint(c.get(), true);
}

RawWorld::~RawWorld() {
  // Members are destroyed in reverse order, bodies and joints before the world, so without this
  // the world would be left with dangling pointers. Joints leave first, while their bodies are
  // still in place.
  for (auto& c : constraints_) world_->removeConstraint(c.get());
  for (auto& b : bodies_) world_->removeRigidBody(b.get());
}

}  // namespace gy::bench
