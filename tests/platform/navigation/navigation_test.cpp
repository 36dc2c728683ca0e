// The navigation mesh and its crowd on small scenes: the mesh covers the static ground and leaves
// out walls, bodies and water; agents walk round walls and round each other; an agent whose
// destination it cannot reach waits where it is.
#include "platform/navigation/navigation_world.h"

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/navigation/navigation_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace gy {
namespace {

// Drops the height, so settling onto the mesh surface does not count as walking when a test checks
// that an agent stood still.
float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// Members are built in this order and destroyed in reverse, so the scene outlives both worlds that
// refer to it. Each test gets a fresh fixture, and has to place its ground before calling
// nav.build().
struct Nav : ::testing::Test {
  Scene scene;
  PhysicsWorld physics{scene};
  NavigationWorld nav{scene};

  // `at` is the centre of the box and `size` its full extent.
  SceneObject* box(const char* name, Vec3 at, Vec3 size, bool body = false) {
    SceneObject* o = scene.create(name);
    o->set_position(at);
    o->add<BoxCollider>()->size = size;
    if (body) o->add<RigidBody>();
    return o;
  }
  // A floor 40 x 40 with a closed pen of walls round (10, 10).
  void floor_with_pen() {
    // Centred at -0.5 with height 1, the floor has its top at y = 0 and spans -20 to 20 in x and
    // z.
    box("floor", {0, -0.5f, 0}, {40, 1, 40});
    // The walls' centre lines are 8 apart but each wall is 8.5 long, so the corners close: the one
    // at z = 6 runs from x = 5.75 to 14.25, the outer faces of the side walls.
    for (auto [at, size] : {std::pair{Vec3(10, 1, 6), Vec3(8.5f, 2, 0.5f)}, {Vec3(10, 1, 14), Vec3(8.5f, 2, 0.5f)},
                            {Vec3(6, 1, 10), Vec3(0.5f, 2, 8.5f)}, {Vec3(14, 1, 10), Vec3(0.5f, 2, 8.5f)}})
      box("wall", at, size);
  }
  // The speed is set after add(), hence the apply_parameters() call. Without a built mesh the
  // agent stays off it until nav.build().
  NavigationAgent* agent(Vec3 at, float speed = 3) {
    SceneObject* o = scene.create("walker");
    o->set_position(at);
    auto* a = o->add<NavigationAgent>();
    a->speed = speed;
    a->apply_parameters();
    return a;
  }
  // Whole frames only, a remainder is dropped: 0.1 s gives 6 frames.
  void run(float seconds) { scene.run_frames(static_cast<int>(seconds * 60), 1 / 60.0f); }
};

TEST_F(Nav, TheMeshCoversStaticGroundAndLeavesOutWallsAndBodies) {
  floor_with_pen();
  box("crate", {-10, 0.5f, -10}, {4, 1, 4}, true);  // a body: it moves, so it is no ground
  ASSERT_TRUE(nav.build(NavMeshSettings{}));
  EXPECT_GT(nav.build_stats().polygons, 0);
  EXPECT_EQ(nav.build_stats().islands, 2) << "outside and inside the pen (the wall tops are too thin)";
  Vec3 p;
  // The crate reaches 2 units from its centre to each side, so a search this narrow cannot settle
  // for floor beside it.
  ASSERT_TRUE(nav.nearest_point({-10, 0.5f, -10}, &p, 0.1f, 2));
  EXPECT_NEAR(p.y, 0, 0.3f) << "under the crate is floor";
  EXPECT_TRUE(nav.reachable({-15, 0, -15}, {15, 0, 18}));
  EXPECT_FALSE(nav.reachable({-15, 0, -15}, {10, 0, 10})) << "the pen is closed";
  EXPECT_FALSE(nav.reachable({-15, 0, -15}, {60, 0, 0})) << "off the mesh";
  // A path past the pen goes round it, not through.
  std::vector<Vec3> corners;
  // The straight line at x = 10 would cross the pen between z = 6 and 14, so the path needs a bend
  // besides its two ends.
  ASSERT_TRUE(nav.find_path({10, 0, 0}, {10, 0, 19}, &corners));
  EXPECT_GT(corners.size(), 2u);
  for (Vec3 c : corners) EXPECT_FALSE(c.x > 6 && c.x < 14 && c.z > 6 && c.z < 14);
}

TEST_F(Nav, LowGroundIsNotWalkable) {
  box("floor", {0, -0.5f, 0}, {40, 1, 40});
  box("shallows", {30, -1.5f, 0}, {20, 1, 40});
  NavMeshSettings s;
  // Lies between the two tops: the floor at 0 stays, the shallows at -1 drop out.
  s.lowest_walkable = -0.5f;
  ASSERT_TRUE(nav.build(s));
  Vec3 p;
  EXPECT_TRUE(nav.nearest_point({0, 0, 0}, &p));
  // x = 35 is 15 units beyond the floor's edge, so the floor cannot answer for the shallows.
  EXPECT_FALSE(nav.nearest_point({35, -1, 0}, &p, 1, 1));
}

TEST_F(Nav, AnAgentWalksToItsDestinationAndFacesItsWay) {
  floor_with_pen();
  ASSERT_TRUE(nav.build(NavMeshSettings{}));
  NavigationAgent* a = agent({10, 0, 0});
  ASSERT_TRUE(a->on_mesh());
  ASSERT_TRUE(a->set_destination({10, 0, 18}));
  EXPECT_TRUE(a->has_path());
  run(1);
  EXPECT_GT(glm::length(a->velocity()), 1.0f);
  // A dot product of 0.8 allows about 37 degrees between facing and velocity, since turning may
  // lag behind.
  EXPECT_GT(glm::dot(a->obj().forward(), glm::normalize(a->velocity())), 0.8f) << "it faces its way";
  // With the first second this makes 15 s, or up to 45 units at speed 3, ample for the detour to a
  // point 18 away.
  run(14);
  EXPECT_LT(a->remaining_distance(), 0.6f);
  const Vec3 at = a->obj().position();
  EXPECT_NEAR(at.y, 0, 0.3f);
  EXPECT_FALSE(at.x > 6 && at.x < 14 && at.z > 6 && at.z < 14);
}

TEST_F(Nav, AnAgentThatCannotReachItsDestinationWaits) {
  floor_with_pen();
  ASSERT_TRUE(nav.build(NavMeshSettings{}));
  NavigationAgent* penned = agent({10, 0, 10});
  ASSERT_TRUE(penned->on_mesh());
  struct Row {
    const char* what;
    Vec3 to;
  };
  for (const Row& r : {Row{"outside its pen", {-15, 0, -15}}, Row{"off the mesh", {100, 0, 0}}}) {
    // Taken afresh for each row, so movement in one does not count in the next.
    const Vec3 before = penned->obj().position();
    EXPECT_FALSE(penned->set_destination(r.to)) << r.what;
    EXPECT_EQ(penned->path_status(), NavigationAgent::PathStatus::Unreachable) << r.what;
    run(3);
    EXPECT_LT(flat_distance(penned->obj().position(), before), 0.05f) << r.what << ": it waits";
  }
  // Given a place it can reach, it goes.
  EXPECT_TRUE(penned->set_destination({12, 0, 12}));
  // The target is about 2.8 units away, roughly one second's walk.
  run(3);
  EXPECT_LT(penned->remaining_distance(), 0.6f);
}

TEST_F(Nav, AgentsPassEachOtherAndStopAndResume) {
  box("floor", {0, -0.5f, 0}, {40, 1, 40});
  ASSERT_TRUE(nav.build(NavMeshSettings{}));
  NavigationAgent* a = agent({-8, 0, 0});
  NavigationAgent* b = agent({8, 0, 0});
  a->set_destination({8, 0, 0});
  b->set_destination({-8, 0, 0});
  float closest = 1e9f;
  // Stepped frame by frame instead of through run(), so the closest approach is sampled every
  // frame. Crossing 16 units at speed 3 takes about 5.3 of the 8 seconds.
  for (int i = 0; i < 60 * 8; ++i) {
    scene.frame(1 / 60.0f);
    closest = std::min(closest, glm::distance(a->obj().position(), b->obj().position()));
  }
  EXPECT_GT(closest, 0.6f) << "they steer round each other";
  EXPECT_LT(a->remaining_distance(), 0.8f);
  EXPECT_LT(b->remaining_distance(), 0.8f);
  // Stopped, it stands; resumed, it goes on.
  a->set_destination({-8, 0, 8});
  a->stop();
  // Clears the speed left over, so the agent does not coast after `at` is read.
  a->set_velocity(Vec3(0));
  const Vec3 at = a->obj().position();
  run(1);
  EXPECT_LT(flat_distance(a->obj().position(), at), 0.05f);
  a->resume();
  // About 17.9 units at speed 3 take nearly all of the 6 seconds, so a lower speed or shorter run
  // would end short.
  run(6);
  EXPECT_LT(a->remaining_distance(), 0.8f);
}

TEST_F(Nav, AgentsJoinTheMeshWhenItIsBuiltAndLeaveWhenSwitchedOff) {
  box("floor", {0, -0.5f, 0}, {40, 1, 40});
  NavigationAgent* a = agent({0, 0, 0});
  EXPECT_FALSE(a->on_mesh());
  // The call reports failure while there is no mesh, yet the destination is kept for build() to
  // use.
  EXPECT_FALSE(a->set_destination({5, 0, 5}));
  ASSERT_TRUE(nav.build(NavMeshSettings{}));
  EXPECT_TRUE(a->on_mesh());
  EXPECT_TRUE(a->has_path()) << "the destination given before is taken up";
  EXPECT_EQ(nav.agent_count(), 1);
  a->obj().set_active(false);
  // Switching off takes effect at once, with no frame in between, unlike the removal below.
  EXPECT_EQ(nav.agent_count(), 0);
  a->obj().set_active(true);
  EXPECT_EQ(nav.agent_count(), 1);
  // Moved by other code, it is taken up where it was put.
  a->obj().set_position({-10, 0, -10});
  // At speed 3 the agent can walk only 0.3 units in this time, well inside the 1.0 allowed.
  run(0.1f);
  EXPECT_LT(glm::distance(a->obj().position(), Vec3(-10, 0, -10)), 1.0f);
  scene.remove(&a->obj());
  // scene.remove() waits for the end of a frame, so the count drops only after running one.
  run(0.1f);
  EXPECT_EQ(nav.agent_count(), 0);
}

}  // namespace
}  // namespace gy
