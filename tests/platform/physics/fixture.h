#pragma once
// The one-line fixture of the physics tests: a scene with its physics world, a floor and boxes.
//   PhysicsFixture f; f.floor(); auto* b = f.box({0, 2, 0}); f.seconds(1);
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/contact.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/sphere_collider.h"

namespace gy::test {

struct PhysicsFixture {
  Scene scene;
  PhysicsWorld physics{scene};

  // A static slab whose top is at `top`.
  SceneObject* floor(float top = 0, Vec3 size = {200, 1, 200}, int layer = 0);
  // A static box (no body).
  SceneObject* wall(Vec3 pos, Vec3 size, Quat rot = identity_quat());
  // A dynamic box of `size` and `mass`.
  SceneObject* box(Vec3 pos, Vec3 size = Vec3(1), float mass = 1, Quat rot = identity_quat());
  SceneObject* ball(Vec3 pos, float radius = 0.5f, float mass = 1);
  RigidBody* body(SceneObject* o) { return o->get<RigidBody>(); }

  // Physics ticks: one 0.02 s frame each.
  void steps(int n) { scene.run_frames(n, 0.02f); }
  void seconds(float s) { steps(static_cast<int>(s / 0.02f + 0.5f)); }
};

// Records every physics callback its object receives.
struct Recorder : ComponentOf<Recorder> {
  GY_COMPONENT_NAME("test_recorder")
  int trigger_enter = 0, trigger_stay = 0, trigger_exit = 0;
  int collision_enter = 0, collision_stay = 0, collision_exit = 0;
  std::vector<SceneObject*> trigger_others;
  std::vector<Contact> enters;
  std::vector<float> breaks;
  void on_trigger_enter(SceneObject* o) override {
    ++trigger_enter;
    trigger_others.push_back(o);
  }
  void on_trigger_stay(SceneObject*) override { ++trigger_stay; }
  void on_trigger_exit(SceneObject*) override { ++trigger_exit; }
  void on_collision_enter(const Contact& c) override {
    ++collision_enter;
    enters.push_back(c);
  }
  void on_collision_stay(const Contact&) override { ++collision_stay; }
  void on_collision_exit(const Contact&) override { ++collision_exit; }
  void on_joint_break(float f) override { breaks.push_back(f); }
};

// Runs a function in every physics tick, before the step (a game component's physics tick).
struct Ticker : ComponentOf<Ticker> {
  GY_COMPONENT_NAME("test_ticker")
  std::function<void(float)> tick;
  void fixed_update(float dt) override {
    if (tick) tick(dt);
  }
};

// A mesh of a flat grid of quads, `n` by `n` cells of `cell` units, heights from `height`.
MeshData grid_mesh(int n, float cell, const std::function<float(float, float)>& height);

}  // namespace gy::test
