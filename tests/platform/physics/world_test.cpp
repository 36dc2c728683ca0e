// The world as a whole: the fixed step, determinism, joining a scene that already has content.
#include "fixture.h"

#include <cstring>

#include "platform/core/scene_object.h"

using namespace gy;
using namespace gy::test;

namespace {

// A small machine: a chassis with four driven wheels, a steered arm on a six-axis joint, some
// loose boxes to run into, on a floor.
void build_machine(PhysicsFixture& f) {
  f.floor();
  SceneObject* chassis = f.box({0, 1.2f, 0}, {2, 0.4f, 3}, 5);
  SceneObject* top = f.scene.create("block", chassis);
  top->set_local_position({0, 0.5f, 0.5f});
  top->add<BoxCollider>()->size = {1, 0.6f, 1};
  int n = 0;
  for (float x : {-1.3f, 1.3f})
    for (float z : {-1.1f, 1.1f}) {
      SceneObject* w = f.ball({x, 0.6f, z}, 0.55f, 1);
      auto* h = w->add<HingeJoint>();
      h->connected_body = chassis;
      h->axis = {1, 0, 0};
      h->use_motor = true;
      h->motor = {n++ % 2 ? 200.0f : 250.0f, 50};
    }
  SceneObject* arm = f.box({0, 2.2f, -1.5f}, {0.2f, 0.2f, 1.5f}, 0.5f);
  auto* j = arm->add<ConfigurableJoint>();
  j->connected_body = chassis;
  j->anchor = {0, 0, 0.75f};
  j->axis = {1, 0, 0};
  j->secondary_axis = {0, 1, 0};
  j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
  j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  j->angular_x_drive = {kInfinity, kInfinity, kInfinity};
  j->target_rotation = angle_axis(20, {1, 0, 0});
  for (int i = 0; i < 6; ++i) f.box({-3.0f + i * 1.2f, 0.5f, 6 + (i % 2) * 0.3f}, Vec3(0.8f), 0.5f);
}

uint64_t state_hash(Scene& s) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (auto& r : s.roots())
    if (auto* rb = r->get<RigidBody>()) {
      const Vec3 p = r->position(), v = rb->velocity(), w = rb->angular_velocity();
      const Quat q = r->rotation();
      mix(&p, sizeof p);
      mix(&q, sizeof q);
      mix(&v, sizeof v);
      mix(&w, sizeof w);
    }
  return h;
}

}  // namespace

TEST(PhysicsWorld, SameInputsGiveTheSameResults) {
  uint64_t hashes[2];
  Vec3 where[2];
  for (int run = 0; run < 2; ++run) {
    PhysicsFixture f;
    build_machine(f);
    f.seconds(4);
    hashes[run] = state_hash(f.scene);
    where[run] = f.scene.roots()[1]->position();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_GT(glm::length(where[0] - Vec3(0, 1.2f, 0)), 1.0f) << "the machine drove somewhere";
}

TEST(PhysicsWorld, StepsExactlyOncePerPhysicsTickAndNeverSpirals) {
  PhysicsFixture f;
  f.box({0, 100, 0});
  f.steps(10);
  EXPECT_EQ(f.physics.step_count(), 10);
  // A frame of 10 s runs at most max_steps_per_frame ticks; the rest of the time is dropped.
  const long long before = f.physics.step_count();
  f.scene.frame(10);
  EXPECT_EQ(f.physics.step_count() - before, f.scene.clock().max_steps_per_frame);
  f.scene.frame(0.02f);
  EXPECT_EQ(f.physics.step_count() - before, f.scene.clock().max_steps_per_frame + 1);
}

TEST(PhysicsWorld, JoinsASceneThatAlreadyHasBodies) {
  Scene scene;
  SceneObject* o = scene.create("box");
  o->set_position({0, 5, 0});
  o->add<BoxCollider>();
  o->add<RigidBody>();
  PhysicsWorld physics(scene);
  EXPECT_EQ(PhysicsWorld::of(scene), &physics);
  scene.run_frames(25, 0.02f);
  EXPECT_LT(o->position().y, 4);
  EXPECT_TRUE(o->get<RigidBody>()->in_world());
}

TEST(PhysicsWorld, InterpolatedBodiesShowBlendedPosesBetweenSteps) {
  PhysicsFixture f;
  SceneObject* b = f.box({0, 0, 0});
  RigidBody* rb = f.body(b);
  rb->use_gravity = false;
  rb->interpolate = true;
  rb->set_velocity({1, 0, 0});
  float seen = 0;
  auto* t = b->add<Ticker>();
  (void)t;
  f.scene.on_frame_start = [&] { seen = b->position().x; };
  // Frames of 0.01 s: a physics step every second frame; in between the pose is half-way.
  f.scene.frame(0.01f);
  f.scene.frame(0.01f);  // step 1: x = 0.02
  f.scene.frame(0.01f);  // no step: shown half-way from the step before
  EXPECT_NEAR(seen, 0.01f, 2e-3f);
  f.scene.frame(0.01f);  // step 2
  // After the frame the object is back at its physics pose.
  EXPECT_NEAR(b->position().x, 0.04f, 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
}

// A kinematic body that gains colliders frame by frame (a machine loading in the editor) grows in
// place; released, it has the mass frame of all its colliders, as if built at once.
TEST(PhysicsWorld, AKinematicBodyGrownBlockByBlockTurnsDynamicWithItsWholeMass) {
  Vec3 centre[2];
  for (int grown = 0; grown < 2; ++grown) {
    PhysicsFixture f;
    f.floor();
    SceneObject* root = f.box({0, 0.5f, 0});
    f.body(root)->is_kinematic = true;
    for (int i = 1; i <= 4; ++i) {
      SceneObject* b = f.scene.create("block", root);
      b->set_local_position({float(i), 0, 0});
      b->add<BoxCollider>();
      if (grown) f.seconds(0.05f);
    }
    f.seconds(0.05f);
    f.body(root)->is_kinematic = false;
    f.seconds(0.05f);
    centre[grown] = f.body(root)->world_center_of_mass();
  }
  EXPECT_NEAR(centre[0].x, 2.0f, 0.01f);
  EXPECT_NEAR(centre[1].x, centre[0].x, 1e-4f);
}

// Thousands of colliders removed in one frame leave the world as if they had never been there.
TEST(PhysicsWorld, RemovingManyCollidersAtOnceLeavesNothingBehind) {
  PhysicsFixture f;
  f.floor();
  SceneObject* root = f.box({0, 0.5f, 0});
  std::vector<SceneObject*> anchors;
  for (int i = 0; i < 2000; ++i) {
    SceneObject* a = f.scene.create("joint", root);
    a->set_local_position({0, 0.6f + 0.001f * float(i), 0});
    auto* c = a->add<BoxCollider>();
    c->size = Vec3(0.2f);
    c->is_trigger = true;
    anchors.push_back(a);
  }
  f.seconds(0.1f);
  EXPECT_EQ(f.physics.stats().triggers, 2000);
  for (SceneObject* a : anchors) f.scene.remove(a);
  f.seconds(1);
  EXPECT_EQ(f.physics.stats().triggers, 0);
  EXPECT_NEAR(root->position().y, 0.5f, 0.03f);
  RaycastHit hit;
  ASSERT_TRUE(f.physics.raycast({0, 5, 0}, {0, -1, 0}, 10, kAllLayers, &hit));
  EXPECT_EQ(hit.collider->object(), root);
}
