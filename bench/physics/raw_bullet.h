#pragma once
// A scene of the shared physics scenarios built directly on Bullet, configured as the engine's
// layer configures its world (broadphase, solver iterations, joint error reduction), so the two
// can be timed side by side.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "scenarios/physics_scenes.h"

namespace gy::bench {

class RawWorld {
 public:
  explicit RawWorld(const scenarios::PhysicsScene& layout);
  ~RawWorld();
  void step(float dt) { world_->stepSimulation(dt, 0); }
  int manifolds() const { return dispatcher_->getNumManifolds(); }
  // Every body awake for the next step, as a machine in play is kept.
  void wake_all() {
    for (auto& b : bodies_)
      if (b->getInvMass() > 0) b->activate(true);
  }
  int awake() const {
    int n = 0;
    for (const auto& b : bodies_) n += b->getInvMass() > 0 && b->isActive() ? 1 : 0;
    return n;
  }

 private:
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btMotionState>> states_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints_;
};

}  // namespace gy::bench
