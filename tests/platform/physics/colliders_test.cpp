// Colliders: shapes and scale, the one compound per body, and compounds following the scene as
// blocks are attached, detached, re-parented, switched off and removed.
#include "fixture.h"

#include "platform/core/scene_object.h"

using namespace gy;
using namespace gy::test;

namespace {

// Height of the top of whatever a ray straight down at (x, z) hits first.
float top_at(PhysicsFixture& f, float x, float z, RaycastHit* hit = nullptr) {
  RaycastHit h;
  if (!f.physics.raycast({x, 50, z}, {0, -1, 0}, 100, kAllLayers, &h)) return -1000;
  if (hit) *hit = h;
  return h.point.y;
}

}  // namespace

TEST(PhysicsCollider, ShapesAndScalesAreWhatTheContentDescribes) {
  struct Row {
    const char* what;
    std::function<void(SceneObject*)> make;
    Vec3 scale;
    float top;  // expected height of the top above the object's origin at x = z = 0
  };
  const MeshData tent = grid_mesh(4, 1, [](float x, float z) { return 1 - 0.25f * (std::fabs(x) + std::fabs(z)); });
  const Row rows[] = {
      {"a block's box", [](SceneObject* o) { o->add<BoxCollider>()->size = {2, 1, 2}; }, Vec3(1), 0.5f},
      {"a box with a centre offset", [](SceneObject* o) {
         auto* b = o->add<BoxCollider>();
         b->size = {1, 1, 1};
         b->center = {0, 1, 0};
       }, Vec3(1), 1.5f},
      {"a scaled block scales its box", [](SceneObject* o) { o->add<BoxCollider>()->size = {1, 1, 1}; }, {1, 3, 1}, 1.5f},
      {"a wheel's sphere", [](SceneObject* o) { o->add<SphereCollider>()->radius = 0.5f; }, Vec3(1), 0.5f},
      {"a sphere takes the largest scale", [](SceneObject* o) { o->add<SphereCollider>()->radius = 0.5f; }, {1, 1, 4}, 2.0f},
      {"a goblin's upright capsule", [](SceneObject* o) {
         auto* c = o->add<CapsuleCollider>();
         c->radius = 0.3f;
         c->height = 2;
       }, Vec3(1), 1.0f},
      {"a capsule along x is only as high as its radius", [](SceneObject* o) {
         auto* c = o->add<CapsuleCollider>();
         c->radius = 0.3f;
         c->height = 2;
         c->direction = 0;
       }, Vec3(1), 0.3f},
      {"a hull of mesh vertices", [](SceneObject* o) {
         auto* m = o->add<MeshCollider>();
         m->convex = true;
         m->vertices = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {0, 2, 0}};
       }, Vec3(1), 2.0f},
      {"terrain as a concave mesh", [&](SceneObject* o) {
         auto* m = o->add<MeshCollider>();
         m->vertices = tent.vertices;
         m->triangles = tent.triangles;
       }, Vec3(1), 1.0f},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* o = f.scene.create("shape");
    o->set_position({0, 2, 0});
    o->set_local_scale(r.scale);
    r.make(o);
    EXPECT_NEAR(top_at(f, 0, 0), 2 + r.top, 0.012f) << r.what;  // hulls carry a 0.01 margin
  }
}

TEST(PhysicsCollider, CollidersBelowABodyFormOneCompound) {
  PhysicsFixture f;
  f.floor();
  SceneObject* root = f.box({0, 3, 0}, {1, 1, 1}, 2);
  SceneObject* block = f.scene.create("block", root);
  block->set_local_position({2, 0, 0});
  block->add<BoxCollider>();
  SceneObject* sub = f.scene.create("sub", block);
  sub->set_local_position({0, 1, 0});
  sub->add<SphereCollider>();
  f.steps(1);
  EXPECT_EQ(f.physics.stats().bodies, 1);
  EXPECT_EQ(f.physics.stats().static_colliders, 1) << "only the floor";
  RaycastHit hit;
  top_at(f, 2, 0, &hit);
  EXPECT_EQ(hit.rigidbody, f.body(root));
  EXPECT_EQ(hit.object(), sub);
  EXPECT_EQ(hit.transform(), root);
  // The centre of mass weighs the colliders by volume: two unit boxes and a sphere of 0.52.
  const float sphere = 4.18879f * 0.125f;
  EXPECT_NEAR(f.body(root)->world_center_of_mass().x, (2 + 2 * sphere) / (2 + sphere), 1e-3f);
  // The whole compound falls as one: the children keep their place on the root.
  f.seconds(3);
  EXPECT_NEAR(block->local_position().x, 2, 1e-4f);
  EXPECT_NEAR(root->position().y, 0.5f, 0.03f);
}

TEST(PhysicsCollider, CompoundIsRebuiltWhenBlocksAreAttachedAndDetached) {
  PhysicsFixture f;
  f.floor();
  SceneObject* root = f.box({0, 0.5f, 0}, {1, 1, 1}, 5);
  f.body(root)->is_kinematic = true;  // the editor's root body
  // A block placed on the root, this frame: queries see it at once.
  SceneObject* block = f.scene.create("block", root);
  block->set_local_position({0, 1, 0});
  block->add<BoxCollider>();
  RaycastHit hit;
  EXPECT_NEAR(top_at(f, 0, 0, &hit), 2, 1e-3f);
  EXPECT_EQ(hit.rigidbody, f.body(root)) << "a block placed on a body joins its compound";

  // A loose block with its own body, moved onto another body, becomes part of it once its own
  // body is gone (a released block sticking to the machine).
  SceneObject* loose = f.box({3, 0.5f, 0});
  f.steps(2);
  loose->remove_component(f.body(loose));
  loose->set_parent(root);
  f.steps(1);
  top_at(f, 3, 0, &hit);
  EXPECT_EQ(hit.rigidbody, f.body(root));

  // A moving part with its own body leaves its block: the root's compound shrinks.
  SceneObject* part = f.scene.create("owheel", block);
  part->set_local_position({0, 1, 0});
  part->add<SphereCollider>()->radius = 0.5f;
  f.steps(1);
  EXPECT_NEAR(top_at(f, 0, 0, &hit), 3, 1e-3f);
  EXPECT_EQ(hit.rigidbody, f.body(root));
  part->set_parent(nullptr);
  part->add<RigidBody>();
  f.steps(1);
  top_at(f, 0, 0, &hit);
  EXPECT_EQ(hit.object(), part);
  EXPECT_EQ(hit.rigidbody, f.body(part));
  EXPECT_EQ(f.physics.stats().bodies, 2);

  // Released into play: the root falls as one body with both blocks.
  part->set_position({10, 0.5f, 0});
  f.body(root)->is_kinematic = false;
  root->set_position({0, 4, 0});
  f.seconds(2);
  EXPECT_NEAR(root->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(loose->position().y, 0.5f, 0.05f);
}

TEST(PhysicsCollider, SwitchedOffDeactivatedAndRemovedCollidersLeaveTheWorld) {
  PhysicsFixture f;
  SceneObject* o = f.wall({0, 0, 0}, Vec3(1));
  SceneObject* b = f.box({0, 0, 5});
  f.body(b)->use_gravity = false;
  auto ray_hits = [&](Vec3 at) { return f.physics.raycast(at + Vec3(0, 10, 0), {0, -1, 0}, 20); };
  EXPECT_TRUE(ray_hits({0, 0, 0}));
  o->get<BoxCollider>()->enabled = false;
  f.steps(1);
  EXPECT_FALSE(ray_hits({0, 0, 0}));
  o->get<BoxCollider>()->enabled = true;
  o->set_active(false);
  f.steps(1);
  EXPECT_FALSE(ray_hits({0, 0, 0}));
  o->set_active(true);
  f.steps(1);
  EXPECT_TRUE(ray_hits({0, 0, 0}));

  EXPECT_EQ(f.physics.stats().bodies, 1);
  f.scene.remove(b);
  f.scene.remove(o);
  f.steps(1);
  EXPECT_FALSE(ray_hits({0, 0, 0}));
  EXPECT_FALSE(ray_hits({0, 0, 5}));
  EXPECT_EQ(f.physics.stats().bodies, 0);
  EXPECT_EQ(f.physics.stats().static_colliders, 0);
}

TEST(PhysicsCollider, EditedFieldsAndMovedSceneryTakeEffect) {
  PhysicsFixture f;
  SceneObject* o = f.wall({0, 0, 0}, Vec3(1));
  EXPECT_NEAR(top_at(f, 0, 0), 0.5f, 1e-3f);
  o->get<BoxCollider>()->size = {1, 3, 1};
  f.steps(1);
  EXPECT_NEAR(top_at(f, 0, 0), 1.5f, 1e-3f);
  o->set_position({4, 0, 0});
  f.steps(1);
  EXPECT_LT(top_at(f, 0, 0), -100);
  EXPECT_NEAR(top_at(f, 4, 0), 1.5f, 1e-3f);
}

TEST(PhysicsCollider, ConcaveMeshOnABodyIsHitAsItselfAndHasBounds) {
  // A hull block samples the inside of its own mesh with rays, and sizes itself by its bounds.
  PhysicsFixture f;
  SceneObject* root = f.box({0, 0, 0}, Vec3(1), 5);
  f.body(root)->is_kinematic = true;
  SceneObject* hull = f.scene.create("hull", root);
  hull->set_local_position({3, 0, 0});
  auto cube = std::make_shared<MeshData>();
  for (int i = 0; i < 8; ++i) cube->vertices.push_back({i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f});
  cube->triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  auto* mesh = hull->add<MeshCollider>();
  mesh->set_mesh(cube);
  RaycastHit hit;
  ASSERT_TRUE(f.physics.raycast({3, 10, 0.5f}, {0, -1, 0}, 20, kAllLayers, &hit));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_EQ(hit.rigidbody, f.body(root));
  EXPECT_NEAR(hit.point.y, 1, 1e-3f);
  EXPECT_GE(hit.triangle_index, 0);
  ASSERT_TRUE(f.physics.raycast({0, 10, 0}, {0, -1, 0}, 20, kAllLayers, &hit));
  EXPECT_EQ(hit.collider, root->get<BoxCollider>());
  const Bounds b = mesh->bounds();
  EXPECT_NEAR(b.min.x, 2, 0.05f);
  EXPECT_NEAR(b.max.x, 4, 0.05f);
  EXPECT_NEAR(b.size().y, 2, 0.1f);
  // Switched to convex, the same vertices make a solid hull.
  mesh->convex = true;
  f.steps(1);
  ASSERT_TRUE(f.physics.raycast({3, 10, 0.5f}, {0, -1, 0}, 20, kAllLayers, &hit));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_EQ(hit.triangle_index, -1);
}
