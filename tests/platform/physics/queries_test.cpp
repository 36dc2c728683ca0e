// Ray casts, sphere casts and overlap tests.
#include "fixture.h"

#include "platform/core/scene_object.h"

using namespace gy;
using namespace gy::test;

TEST(PhysicsQuery, RaycastFindsTheNearestColliderWithinLengthAndMask) {
  PhysicsFixture f;
  SceneObject* ground = f.floor(0, {200, 1, 200}, 10);  // the ground the skid test looks for
  SceneObject* block = f.wall({0, 1, 0}, Vec3(1));        // on the default ray layer
  SceneObject* anchor = f.scene.create("joint");           // an anchor: a trigger on the default layer
  anchor->set_position({0, 3, 0});
  auto* a = anchor->add<SphereCollider>();
  a->radius = 0.2f;
  a->is_trigger = true;

  struct Row {
    const char* what;
    Vec3 origin;
    float length;
    uint32_t mask;
    QueryTriggers triggers;
    SceneObject* expected;  // nullptr: no hit
    float distance;
  };
  const Row rows[] = {
      {"the editor picks an anchor (triggers count by default)", {0, 10, 0}, 1000, layer_bit(0), QueryTriggers::Collide, anchor, 6.8f},
      {"a pick that skips triggers finds the block", {0, 10, 0}, 1000, layer_bit(0), QueryTriggers::Ignore, block, 8.5f},
      {"the skid test sees only layer 10", {0, 10, 0}, 1000, layer_bit(10), QueryTriggers::Collide, ground, 10},
      {"a wheel's ground ray against all layers", {0, 1.6f, 0}, 1.42f, kAllLayers, QueryTriggers::Collide, block, 0.1f},
      {"too short a ray hits nothing", {0, 10, 0}, 6.5f, kAllLayers, QueryTriggers::Collide, nullptr, 0},
      {"beside everything: only the ground", {5, 10, 0}, kInfinity, kAllLayers, QueryTriggers::Collide, ground, 10},
      {"a ray from inside the block does not hit it", {0, 1, 0}, 100, layer_bit(0), QueryTriggers::Collide, nullptr, 0},
  };
  for (const Row& r : rows) {
    RaycastHit hit;
    const bool got = f.physics.raycast(r.origin, {0, -1, 0}, r.length, r.mask, &hit, r.triggers);
    ASSERT_EQ(got, r.expected != nullptr) << r.what;
    if (!got) continue;
    EXPECT_EQ(hit.object(), r.expected) << r.what;
    EXPECT_NEAR(hit.distance, r.distance, 1e-3f) << r.what;
    EXPECT_NEAR(hit.normal.y, 1, 1e-3f) << r.what;
    EXPECT_NEAR(hit.point.y, r.origin.y - r.distance, 1e-3f) << r.what;
  }
  const auto all = f.physics.raycast_all({0, 10, 0}, {0, -1, 0});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].object(), anchor);
  EXPECT_EQ(all[1].object(), block);
  EXPECT_EQ(all[2].object(), ground);
  EXPECT_FALSE(f.physics.raycast({0, 10, 0}, {0, 0, 0}, 10)) << "no direction, no hit";
}

TEST(PhysicsQuery, SphereCastFindsABoxBesideARayThatMissesIt) {
  // A flamethrower sweeps a sphere forward; a goblin's reach test sweeps from inside its own body.
  PhysicsFixture f;
  SceneObject* target = f.wall({0.8f, 0, 5}, Vec3(1));
  SceneObject* goblin = f.scene.create("goblin");
  auto* cap = goblin->add<CapsuleCollider>();
  cap->radius = 0.4f;
  EXPECT_FALSE(f.physics.raycast({-0.5f, 0, 0}, {0, 0, 1}, 10)) << "the ray passes beside the box";
  RaycastHit hit;
  // A sphere of radius 1 first touches the box's near edge (x 0.3, z 4.5), 0.8 to the side.
  // Sweeps see box edges rounded by the shape margin (0.04).
  ASSERT_TRUE(f.physics.sphere_cast({-0.5f, 0, 0}, 1, {0, 0, 1}, 10, kAllLayers, &hit));
  EXPECT_EQ(hit.object(), target);
  EXPECT_NEAR(hit.distance, 4.5f - 0.6f, 0.04f);
  EXPECT_NEAR(hit.point.x, 0.3f, 0.04f);
  EXPECT_NEAR(hit.point.z, 4.5f, 0.04f);
  EXPECT_NEAR(hit.normal.x, -0.8f, 0.05f);
  EXPECT_NEAR(hit.normal.z, -0.6f, 0.05f);
  // Starting inside the goblin's own capsule, the sweep only finds what lies ahead.
  ASSERT_TRUE(f.physics.sphere_cast({0, 0, 0}, 2, {0, 0, 1}, 10, kAllLayers, &hit));
  EXPECT_EQ(hit.object(), target);
  EXPECT_FALSE(f.physics.sphere_cast({0, 0, 0}, 2, {0, 0, 1}, 0.1f)) << "too short to reach the box";
  EXPECT_FALSE(f.physics.sphere_cast({0, 0, 0}, 0.5f, {0, 0, -1}, 10)) << "nothing behind";
}

TEST(PhysicsQuery, OverlapSphereReturnsTheCollidersItTouches) {
  // The assembly looks for colliders within 0.3 of an anchor; a dying goblin sends "Blood" to
  // colliders within 2 units.
  PhysicsFixture f;
  SceneObject* body = f.box({0, 0, 0}, Vec3(1), 1);
  f.body(body)->is_kinematic = true;
  SceneObject* child = f.scene.create("block", body);
  child->set_local_position({1, 0, 0});
  child->add<BoxCollider>();
  SceneObject* anchor = f.scene.create("joint", body);
  anchor->set_local_position({0.5f, 0, 0});
  auto* a = anchor->add<SphereCollider>();
  a->radius = 0.1f;
  a->is_trigger = true;
  SceneObject* far = f.wall({5, 0, 0}, Vec3(1));
  far->layer = 3;

  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->object()->name);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(f.physics.overlap_sphere({0.5f, 0, 0}, 0.3f)), (V{"box", "block", "joint"}));
  EXPECT_EQ(names(f.physics.overlap_sphere({0.5f, 0, 0}, 0.3f, kAllLayers, QueryTriggers::Ignore)), (V{"box", "block"}));
  EXPECT_EQ(names(f.physics.overlap_sphere({1.8f, 0, 0}, 0.2f)), (V{}));
  EXPECT_EQ(names(f.physics.overlap_sphere({3, 0, 0}, 2.3f)), (V{"block", "wall"}));
  EXPECT_EQ(names(f.physics.overlap_sphere({3, 0, 0}, 2.3f, ~layer_bit(3))), (V{"block"}));
}

TEST(PhysicsQuery, QueriesSeeThisFramesChanges) {
  PhysicsFixture f;
  f.steps(1);
  SceneObject* o = f.wall({0, 0, 0}, Vec3(1));
  EXPECT_TRUE(f.physics.raycast({0, 5, 0}, {0, -1, 0}, 10)) << "a collider made this frame";
  o->set_position({3, 0, 0});
  f.physics.sync_transforms();
  EXPECT_FALSE(f.physics.raycast({0, 5, 0}, {0, -1, 0}, 10)) << "moved, after sync_transforms";
  EXPECT_TRUE(f.physics.raycast({3, 5, 0}, {0, -1, 0}, 10));
}
