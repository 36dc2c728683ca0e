// The ground: the collider a machine drives on is the shape that is drawn, the meadow where
// machines are built is level, the lake bed lies under the water and the hills rise around.
#include "world/terrain.h"

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"

namespace gy {
namespace {

struct Ground : ::testing::Test {
  Scene scene;
  PhysicsWorld physics{scene};
  terrain* ground = nullptr;
  Vec3 origin{3, -0.5f, -2};  // the ground object somewhere other than the world's origin

  // The ground object, configured before it is created as the content loader does.
  void make(int cells = 96, SceneObject* decor = nullptr) {
    scene.set_creation_suspended(true);
    SceneObject* o = scene.create("ground");
    o->set_position(origin);
    ground = o->add<terrain>();
    ground->cells = cells;
    ground->decor = decor;
    scene.set_creation_suspended(false);
    scene.create_components(o);
  }
  // Where a ray straight down at the world point (x, z) meets the ground, or NaN.
  float hit_y(float x, float z) {
    RaycastHit hit;
    if (!physics.raycast({x, 100, z}, {0, -1, 0}, 500, kAllLayers, &hit)) return NAN;
    return hit.point.y;
  }
};

TEST_F(Ground, TheColliderIsTheDrawnShapeAndFollowsTheHeights) {
  make();
  auto* filter = ground->obj().get<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->mesh(), nullptr);
  const auto& drawn = filter->mesh()->positions;
  ASSERT_EQ(drawn.size() % 3, 0u);
  ASSERT_NE(ground->obj().get<MeshCollider>(), nullptr);
  // At a few corners of the grid the ray meets the ground exactly at the height the mesh has there.
  const float cell = ground->size.x / 96;
  for (int i : {3, 20, 47, 80}) {
    for (int k : {5, 33, 90}) {
      const float lx = -ground->size.x / 2 + i * cell, lz = -ground->size.y / 2 + k * cell;
      const float y = hit_y(origin.x + lx, origin.z + lz);
      ASSERT_FALSE(std::isnan(y)) << i << "," << k;
      EXPECT_NEAR(y, origin.y + ground->height(lx, lz), 0.02f) << "grid point " << i << "," << k;
    }
  }
}

TEST_F(Ground, MeadowLevelLakeUnderWaterHillsAbove) {
  make();
  // Machines are built and start on the meadow: level within its radius.
  for (float r : {0.0f, 5.0f, ground->flat_radius * 0.9f})
    for (float a : {0.0f, 1.7f, 3.9f})
      EXPECT_NEAR(ground->height(r * std::cos(a), r * std::sin(a)), 0, 1e-4f) << r << " " << a;
  // The lake's middle is deep under the water; its bed climbs to the shore.
  const Vec2 lake = ground->lake_center;
  EXPECT_LT(ground->height(lake.x, lake.y), ground->water_level - 2);
  EXPECT_LT(ground->height(lake.x, lake.y), ground->height(lake.x + ground->lake_radius * 0.8f, lake.y));
  // Only the lake holds water: outside its radius no hollow lies under the water's height.
  float lowest_dry = 1e9f;
  for (float x = -200; x <= 200; x += 1.5f)
    for (float z = -200; z <= 200; z += 1.5f)
      if (std::hypot(x - lake.x, z - lake.y) > ground->lake_radius) lowest_dry = std::min(lowest_dry, ground->height(x, z));
  EXPECT_GT(lowest_dry, ground->water_level + 0.1f);
  // Somewhere in the hills the ground stands well above the meadow.
  float highest = 0;
  for (float x = -180; x <= 180; x += 10)
    for (float z = -180; z <= 180; z += 10) highest = std::max(highest, ground->height(x, z));
  EXPECT_GT(highest, ground->hills);
}

TEST_F(Ground, TreesAndRocksStandOnDryGround) {
  SceneObject* decor = scene.create("decor");
  struct Row {
    const char* what;
    Vec2 at;      // world x, z
    float above;  // its height above the ground
  };
  const Row rows[] = {{"on the meadow", {1, 2}, 0}, {"a rock half sunk", {-20, 10}, 0.2f}};
  std::vector<SceneObject*> placed;
  for (const Row& r : rows) {
    placed.push_back(scene.create(r.what, decor));
    placed.back()->set_local_position({r.at.x, r.above, r.at.y});
  }
  // Somewhere in the hills, the highest and the lowest point of a line across them.
  Vec2 high{0, 0}, low{0, 0};
  terrain probe;
  for (float x = 60; x <= 180; x += 2) {
    const float h = probe.height(x - origin.x, 120 - origin.z);
    if (h > probe.height(high.x - origin.x, high.y - origin.z)) high = {x, 120};
    if (h < probe.height(low.x - origin.x, low.y - origin.z)) low = {x, 120};
  }
  SceneObject* hill = scene.create("on a hill", decor);
  hill->set_local_position({high.x, 0, high.y});
  SceneObject* lake = scene.create("in the lake", decor);
  lake->set_local_position({probe.lake_center.x + origin.x, 0, probe.lake_center.y + origin.z});
  make(96, decor);
  for (size_t i = 0; i < placed.size(); ++i)
    EXPECT_NEAR(placed[i]->position().y, hit_y(placed[i]->position().x, placed[i]->position().z) + rows[i].above, 0.05f)
        << rows[i].what;
  EXPECT_GT(hill->position().y, origin.y + 3);
  EXPECT_NEAR(hill->position().y, origin.y + ground->height(high.x - origin.x, high.y - origin.z), 1e-4f);
  EXPECT_TRUE(hill->active_self());
  EXPECT_FALSE(lake->active_self()) << "nothing stands in the water";
}

TEST_F(Ground, HillsRaiseClearingsLevelAndPathsColourTheGround) {
  terrain plain;
  SceneObject* features = scene.create("features");
  SceneObject* h = scene.create("hill", features);
  h->set_position({100 + origin.x, 0, -100 + origin.z});
  h->add<hill>()->height = 15;
  SceneObject* c = scene.create("camp", features);
  c->set_position({-120 + origin.x, 0, -120 + origin.z});
  c->add<clearing>()->radius = 10;
  SceneObject* p = scene.create("track", features);
  p->add<path>();
  for (Vec2 at : {Vec2(40, 40), Vec2(80, 40)}) scene.create("point", p)->set_position({at.x + origin.x, 0, at.y + origin.z});
  scene.set_creation_suspended(true);
  SceneObject* o = scene.create("ground");
  o->set_position(origin);
  ground = o->add<terrain>();
  ground->features = features;
  scene.set_creation_suspended(false);
  scene.create_components(o);
  EXPECT_NEAR(ground->height(100, -100), plain.height(100, -100) + 15, 1e-3f) << "the hill's top";
  EXPECT_NEAR(ground->height(100, -60), plain.height(100, -60), 1e-3f) << "beyond its radius";
  // A clearing is level out to its radius.
  const float mid = ground->height(-120, -120);
  for (Vec2 d : {Vec2(9, 0), Vec2(0, -9), Vec2(-6, 6)}) EXPECT_NEAR(ground->height(-120 + d.x, -120 + d.y), mid, 1e-3f);
  // The path is drawn in its own colour; the grass beside it is not.
  auto colour_near = [&](float x, float z) {
    const auto& m = *o->get<MeshFilter>()->mesh();
    size_t best = 0;
    for (size_t i = 0; i < m.positions.size(); ++i)
      if (std::hypot(m.positions[i].x - x, m.positions[i].z - z) < std::hypot(m.positions[best].x - x, m.positions[best].z - z)) best = i;
    return m.colors[best];
  };
  const Vec4 on = colour_near(60, 40), off = colour_near(60, 60);
  EXPECT_NEAR(on.x, 0.66f, 0.05f);
  EXPECT_LT(off.x, 0.5f);
}

TEST_F(Ground, AGridSizeOutOfItsRangeIsClamped) {
  make(0);
  auto* filter = ground->obj().get<MeshFilter>();
  ASSERT_NE(filter->mesh(), nullptr);
  EXPECT_GT(filter->mesh()->positions.size(), 0u);
  EXPECT_FALSE(std::isnan(hit_y(origin.x, origin.z)));
}

}  // namespace
}  // namespace gy
