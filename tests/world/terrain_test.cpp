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

  void make(int cells = 96) {
    SceneObject* o = scene.create("ground");
    o->set_position(origin);
    ground = o->add<terrain>();
    ground->cells = cells;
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
  // Somewhere in the hills the ground stands well above the meadow.
  float highest = 0;
  for (float x = -180; x <= 180; x += 10)
    for (float z = -180; z <= 180; z += 10) highest = std::max(highest, ground->height(x, z));
  EXPECT_GT(highest, ground->hills);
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
