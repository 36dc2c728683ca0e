// The water parts on the shipped content: the figures of the float's band and the hull's cells,
// and boats that float level on the lake and cross it, read from the game's state report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "machine/buoyancy.h"
#include "machine/water_object.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"

namespace gy {
namespace {

nlohmann::json report(scenarios::HeadlessGame& g) { return nlohmann::json::parse(state_report(g.game()))["machine"]; }

Vec3 vec(const nlohmann::json& a) { return Vec3(a[0].get<float>(), a[1].get<float>(), a[2].get<float>()); }

// Seconds of play at the scene's physics step.
void play_for(scenarios::HeadlessGame& g, float seconds) { g.game().frames(int(std::lround(seconds / 0.02f))); }

TEST(Water, TheGridAndItsWelding) {
  const Bounds cube = Bounds::from_center_size(Vec3(0), Vec3(1));
  struct Case {
    int slices, limit;
    size_t kept;
  };
  for (const Case c : {Case{2, 16, 8}, Case{3, 16, 16}, Case{3, 27, 27}, Case{3, 1, 27}, Case{1, 16, 1}}) {
    std::vector<Vec3> pts = hull_grid(cube, c.slices);
    ASSERT_EQ(pts.size(), size_t(c.slices * c.slices * c.slices));
    const std::vector<Vec3> grid = pts;
    weld_points(pts, c.limit);
    EXPECT_EQ(pts.size(), c.kept) << c.slices << " slices, limit " << c.limit;
    if (c.kept == grid.size()) {
      EXPECT_EQ(pts, grid) << "nothing welded, nothing moved";
    }
  }
  // The 2-grid's points sit in the middle of its cells.
  EXPECT_EQ(hull_grid(cube, 2)[0], Vec3(-0.25f));
  EXPECT_EQ(hull_grid(cube, 2)[1], Vec3(-0.25f, -0.25f, 0.25f));
  // Welding takes the first closest pair and puts the midpoint last.
  std::vector<Vec3> row{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {4, 0, 0}};
  weld_points(row, 3);
  EXPECT_EQ(row, (std::vector<Vec3>{{2, 0, 0}, {4, 0, 0}, {0.5f, 0, 0}}));
}

TEST(Water, TheBandAndTheHalfCell) {
  // The float: no lift at the top of its band, 1 at the surface, more below.
  water_object f;
  f.water_level = -1;
  f.height = 0.5f;
  EXPECT_FLOAT_EQ(f.depth_factor(-0.5f), 0);
  EXPECT_FLOAT_EQ(f.depth_factor(-1), 1);
  EXPECT_FLOAT_EQ(f.depth_factor(-1.5f), 2);
  // The hull's cell (half height 0.25): nothing once it is wholly above the surface, the full
  // share half a cell under it, and the share grows on the way down.
  EXPECT_LT(submerged_share(-0.75f + 0.01f, 0.25f, -1), 0);
  EXPECT_NEAR(submerged_share(-0.76f, 0.25f, -1), 0.02f, 1e-5f);
  EXPECT_FLOAT_EQ(submerged_share(-1, 0.25f, -1), 0.5f);
  EXPECT_FLOAT_EQ(submerged_share(-1.25f, 0.25f, -1), 1);
  EXPECT_FLOAT_EQ(submerged_share(-3, 0.25f, -1), 1);
}

// The water is the lake's volume only: a float sunk to the same depth over dry land beside the lake
// gets no lift and falls, while one in the lake is carried up.
TEST(Water, OnlyTheLakeHoldsWater) {
  Scene scene;
  PhysicsWorld physics{scene};
  SceneObject* lake = scene.create("water");
  lake->tag = "water";
  lake->set_position({10, 0, -4});
  lake->add<water_volume>()->radius = 6;
  struct Case {
    const char* where;
    Vec3 at;
    bool covered;
  };
  const Case cases[] = {{"the middle", {10, -1, -4}, true},
                        {"near the shore", {15.5f, -1, -4}, true},
                        {"beside the lake", {10, -1, 3}, false},
                        {"far away", {-60, -1, 40}, false}};
  std::vector<RigidBody*> bodies;
  for (const Case& c : cases) {
    EXPECT_EQ(water_covers(lake, c.at), c.covered) << c.where;
    EXPECT_EQ(water_covers(lake, c.at + Vec3(0, 50, 0)), c.covered) << c.where << ": the whole column";
    SceneObject* o = scene.create(c.where);
    o->set_position(c.at);
    bodies.push_back(o->add<RigidBody>());
    bodies.back()->mass = 1;
    o->add<water_object>();
  }
  EXPECT_FALSE(water_covers(nullptr, Vec3(0))) << "no water at all";
  scene.run_frames(60);
  for (size_t i = 0; i < bodies.size(); ++i)
    if (cases[i].covered)
      EXPECT_GT(bodies[i]->object()->position().y, -1) << cases[i].where << " floats up";
    else
      EXPECT_LT(bodies[i]->object()->position().y, -4) << cases[i].where << " falls";
  // Water without a volume stretches without end.
  lake->get<water_volume>()->radius = 0;
  EXPECT_TRUE(water_covers(lake, {-60, -1, 40}));
}

TEST(Water, AConcaveHullSamplesOnlyInsideItsMesh) {
  // A unit box as triangles, its corner cell cut away is not there: only points inside count.
  const std::vector<Vec3> v{{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                            {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
  const std::vector<int> t{0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                           3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
  EXPECT_TRUE(inside_mesh(Vec3(0.25f, -0.25f, 0.1f), v, t));
  EXPECT_FALSE(inside_mesh(Vec3(0.75f, 0, 0), v, t));
  EXPECT_FALSE(inside_mesh(Vec3(0, 0.6f, 0), v, t));
}

// Play sets every hull up from the shipped template: 8 of its 8 grid points kept, half a cell of a
// quarter unit, and the body's weight (twice over at density 500) shared among the points; a hull
// told to slice by 3 welds its 27 points to 16.
TEST(Water, PlaySetsUpTheHullsOfTheCatalogue) {
  scenarios::HeadlessGame g("water-hulls");
  ASSERT_TRUE(scenarios::hull_boat_on_shore(g)) << g.error();
  auto hulls = g.root().get_all_in_children<Buoyancy>();
  ASSERT_EQ(hulls.size(), 4u);
  hulls[1]->slicesPerAxis = 3;
  ASSERT_TRUE(g.press_play()) << g.error();
  RigidBody* body = g.root().get<RigidBody>();
  for (size_t i = 0; i < hulls.size(); ++i) {
    const Buoyancy& h = *hulls[i];
    EXPECT_EQ(h.lifted(), body);
    EXPECT_EQ(h.voxels.size(), i == 1 ? 16u : 8u);
    EXPECT_FLOAT_EQ(h.voxelHalfHeight, i == 1 ? 1.0f / 6 : 0.25f);
    EXPECT_NEAR(h.localArchimedesForce.y * float(h.voxels.size()), 1000 * 9.81f * body->mass / h.density, 0.5f);
    EXPECT_NE(h.splash(), nullptr) << "the hull throws spray";
  }
}

// The raft of the shared scenarios (floats under a deck of boxes) settles on the lake and stays
// there, level.
TEST(Water, TheRaftFloatsLevel) {
  scenarios::HeadlessGame g("water-raft");
  ASSERT_TRUE(scenarios::boat_on_lake(g)) << g.error();
  ASSERT_TRUE(g.press_play()) << g.error();
  play_for(g, 6);
  const auto settled = report(g);
  play_for(g, 4);
  const auto later = report(g);
  for (const auto* r : {&settled, &later}) {
    ASSERT_FALSE((*r)["height_above_water"].is_null()) << "over the lake";
    EXPECT_GT(vec((*r)["up"]).y, 0.99f) << *r;
    EXPECT_GT((*r)["height_above_water"].get<float>(), -0.5f) << *r;
    EXPECT_LT((*r)["height_above_water"].get<float>(), 1.5f) << *r;
  }
  EXPECT_NEAR(later["height_above_water"].get<float>(), settled["height_above_water"].get<float>(), 0.05f);
  EXPECT_LT(later["speed"].get<float>(), 0.2f) << "it lies still";
}

// The boats set afloat at the shore: the four hulls and a screw built in the editor, and the
// Catamaran of the shared list's seeds (pontoons, a hull and a screw) loaded from its file. Each
// floats level; holding "go" it crosses the lake along its bow to the far shore; backed off that
// shore, steering right turns it.
bool seed_on_shore(scenarios::HeadlessGame& g, const std::string& name, int blocks, float* across) {
  if (!g.start_editor()) return false;
  std::filesystem::create_directories(g.data() / "saves1");
  std::filesystem::copy_file(std::filesystem::path(GEARYARD_SOURCE_DIR) / "tools/db/seed" / (name + ".rgm"),
                             g.data() / "saves1" / (name + ".rgm"));
  return g.load(name, blocks, 2000) && scenarios::afloat_at_shore(g, across);
}
bool catamaran_on_shore(scenarios::HeadlessGame& g, float* across) { return seed_on_shore(g, "Catamaran", 10, across); }
// The hull boat of the seeds: four hulls about its middle, a screw, and a cabin with its lamps.
bool seed_hull_boat_on_shore(scenarios::HeadlessGame& g, float* across) {
  return seed_on_shore(g, "Hull Boat", 10, across);
}

TEST(Water, BoatsFloatLevelAndCrossTheLake) {
  struct Case {
    const char* name;
    bool (*set_up)(scenarios::HeadlessGame&, float*);
    float speed;  // at least, under way [units/s]
  };
  auto hull_boat = [](scenarios::HeadlessGame& g, float* d) { return scenarios::hull_boat_on_shore(g, d); };
  for (const Case c : {Case{"hull boat", hull_boat, 3}, Case{"Catamaran", catamaran_on_shore, 4},
                       Case{"Hull Boat", seed_hull_boat_on_shore, 3}}) {
    SCOPED_TRACE(c.name);
    // With GEARYARD_WATER_SHOT=DIR and a display the boats sail in a window and leave a picture
    // of themselves under way in DIR, to look at.
    const char* shots = std::getenv("GEARYARD_WATER_SHOT");
    scenarios::HeadlessGame g("water-boat", {}, shots && std::getenv("DISPLAY"));
    float across = 0;
    ASSERT_TRUE(c.set_up(g, &across)) << g.error();
    EXPECT_GT(across, 50.0f) << "the far shore is across the lake";
    const Vec3 bow = g.root().forward();
    ASSERT_TRUE(g.press_play()) << g.error();
    play_for(g, 3);
    const auto afloat = report(g);
    ASSERT_FALSE(afloat["height_above_water"].is_null()) << afloat;
    EXPECT_GT(vec(afloat["up"]).y, 0.99f) << afloat;
    EXPECT_GT(afloat["height_above_water"].get<float>(), 0.0f) << afloat;
    EXPECT_LT(afloat["height_above_water"].get<float>(), 0.6f) << afloat;
    EXPECT_LT(afloat["speed"].get<float>(), 0.2f) << afloat;

    g.editor().Rool(true);
    if (shots && std::getenv("DISPLAY")) {
      // A window's frames run in real time: the picture waits for the boat to be under way.
      for (int i = 0; i < 3000 && glm::dot(vec(report(g)["position"]) - vec(afloat["position"]), bow) < 10; ++i)
        g.game().frames(1);
      std::string why;
      EXPECT_TRUE(g.game().screenshot(std::string(shots) + "/" + c.name + ".png", &why)) << why;
    }
    play_for(g, 8);
    const auto under_way = report(g);
    EXPECT_GT(vec(under_way["up"]).y, 0.98f) << under_way;
    EXPECT_GT(under_way["speed"].get<float>(), c.speed) << under_way;
    float crossed = 0;
    for (int s = 0; s < 40 && crossed < across - 3; ++s) {
      play_for(g, 1);
      crossed = glm::dot(vec(report(g)["position"]) - vec(afloat["position"]), bow);
    }
    EXPECT_GT(crossed, across - 3) << "it reaches the far shore: " << report(g);
    g.editor().Rool(false);

    g.editor().RoolBack(true);
    play_for(g, 4);
    g.editor().RoolBack(false);
    const float before = report(g)["heading"].get<float>();
    g.editor().TurnRight(true);
    play_for(g, 3);
    g.editor().TurnRight(false);
    const float turned = report(g)["heading"].get<float>();
    EXPECT_GT(std::remainder(turned - before, 360.0f), 20.0f) << before << " -> " << turned;
  }
}

}  // namespace
}  // namespace gy
