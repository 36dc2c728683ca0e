#include <gtest/gtest.h>

#include "editor/constructor.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"
#include "scenarios/physics_scenes.h"

namespace gy {
namespace {

int anchors_below(SceneObject& root) {
  int n = 0;
  for (SceneObject* o : scene_index(root)) n += o->name == "joint" && !o->removal_pending() ? 1 : 0;
  return n;
}

// The editor builds the machine, writes it, reads it back one block a frame, and Play turns it
// into one body without a single anchor left.
TEST(Scenarios, AMachineOfBoxesSavesLoadsAndPlays) {
  scenarios::HeadlessGame g("boxes");
  ASSERT_TRUE(g.error().empty()) << g.error();
  ASSERT_TRUE(g.start_editor()) << g.error();
  g.clear_stage();
  ASSERT_EQ(g.block_count(), 0);
  const int root_anchors = anchors_below(g.root());
  ASSERT_EQ(scenarios::build_boxes(g, 60, 5, 4), 60);
  ASSERT_TRUE(g.save("boxes")) << g.error();
  auto record = nrbf::read_machine_file(g.data() / "saves1" / "boxes.rgm");
  ASSERT_TRUE(record) << record.message();
  g.clear_stage();
  ASSERT_TRUE(g.load("boxes", 60, 400)) << g.error();
  EXPECT_EQ(g.block_count(), 60);
  EXPECT_EQ(anchors_below(g.root()), root_anchors + 6 * 60);

  ASSERT_TRUE(g.press_play()) << g.error();
  g.game().frames(2);
  EXPECT_EQ(anchors_below(g.root()), 0);
  EXPECT_FALSE(g.root().get<RigidBody>()->is_kinematic);
  g.game().frames(60);
  EXPECT_EQ(g.block_count(), 60);
  EXPECT_GT(g.root().position().y, 0.0f);  // it stands on the meadow, it did not fall through
}

TEST(Scenarios, TheDefaultCarAndTheBoatGetToPlay) {
  {
    scenarios::HeadlessGame g("car");
    ASSERT_TRUE(scenarios::car_on_hills(g)) << g.error();
    ASSERT_TRUE(g.press_play()) << g.error();
  }
  scenarios::HeadlessGame g("boat");
  ASSERT_TRUE(scenarios::boat_on_lake(g)) << g.error();
  EXPECT_GT(g.block_count(), 20);
  EXPECT_LT(glm::length(Vec2(g.root().position().x, g.root().position().z) - Vec2(-70, 60)), 1.0f);
  ASSERT_TRUE(g.press_play()) << g.error();
}

// Each physics scene is what its description says, through the engine's layer.
TEST(Scenarios, PhysicsScenesBuildTheirBodiesAndJoints) {
  struct Case {
    const char* name;
    scenarios::PhysicsScene layout;
    int bodies, joints;
  };
  const Case cases[] = {{"box stack", scenarios::box_stack(), 3008, 0},
                        {"jointed field", scenarios::jointed_field(), 60, 100},
                        {"jointed plate", scenarios::jointed_plate(100), 100, 180}};
  for (const Case& c : cases) {
    Scene scene;
    PhysicsWorld physics(scene);
    scenarios::build(scene, c.layout);
    scene.run_frames(3, 0.02f);
    EXPECT_EQ(physics.stats().bodies, c.bodies) << c.name;
    EXPECT_EQ(physics.stats().joints, c.joints) << c.name;
  }
}

}  // namespace
}  // namespace gy
