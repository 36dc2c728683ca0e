// The mechanism and flying machines of the shared list's seeds, in the real game: loaded into the
// editor as a player loads them, played, driven with the controls, and checked through the state
// report.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/services/services.h"
#include "platform/storage/settings.h"
#include "scenarios/game_scenes.h"
#include "world/terrain.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

// A seed machine in the editor, ready for Play; the setting's automatic return to centre off
// unless asked for (it is read when the mechanisms are made).
struct SeedInPlay {
  scenarios::HeadlessGame g;
  SeedInPlay(const std::string& name, int blocks, bool auto_centre = false,
             const std::function<void(scenarios::HeadlessGame&)>& before_play = {})
      : g("seed-" + folder(name) + (auto_centre ? "-auto" : "")) {
    EXPECT_TRUE(g.start_editor()) << g.error();
    g.game().services().settings().set_int(keys::AutoRul.name, auto_centre ? 1 : 0);
    // The silver set (the hover fan) as the rewarded offer grants it.
    g.scene().find_with_tag(tag::MainCamera)->send(msg::UnlockSilver);
    fs::copy_file(fs::path(GEARYARD_SOURCE_DIR) / "tools/db/seed" / (name + ".rgm"), g.data() / "saves1" / (name + ".rgm"),
                  fs::copy_options::overwrite_existing);
    EXPECT_TRUE(g.load(name, blocks, 2000)) << g.error();
    g.game().frames(70);  // the mechanisms look at the way they face a second after they are made
    if (before_play) before_play(g);
    EXPECT_TRUE(g.press_play()) << g.error();
    g.game().frames(60);
  }
  static std::string folder(std::string name) {
    for (char& c : name)
      if (c == ' ') c = '-';
    return name;
  }
  nlohmann::json report() { return nlohmann::json::parse(state_report(g.game())); }
  // A control of the controls panel, as the panel calls the editor.
  void control(std::string_view name, bool on) { g.scene().find_with_tag(tag::MainCamera)->send(name, on); }
  void seconds(float s) { g.game().frames(static_cast<int>(s * 60 + 0.5f)); }
  static std::vector<nlohmann::json> of_mode(const nlohmann::json& r, const std::string& mode) {
    std::vector<nlohmann::json> out;
    for (const auto& m : r["machine"]["mechanisms"])
      if (m["mode"] == mode) out.push_back(m);
    return out;
  }
};

}  // namespace

// The crane truck's arm: "up" for one second lifts it 45 degrees, and it stays there, the drive
// holding the arm's weight; "down" brings it back.
TEST(MechanismPlay, TheCraneArmLiftsAndHolds) {
  SeedInPlay p("Crane Truck", 12);
  auto hinges = SeedInPlay::of_mode(p.report(), "hinge");
  ASSERT_EQ(hinges.size(), 1u);
  EXPECT_NEAR(hinges[0]["reached"].get<float>(), 0, 3);
  p.control(msg::LiftUp, true);
  p.seconds(1);
  p.control(msg::LiftUp, false);
  p.seconds(2);
  auto r = p.report();
  const auto arm = SeedInPlay::of_mode(r, "hinge")[0];
  EXPECT_NEAR(arm["target"].get<float>(), 45, 2);
  EXPECT_NEAR(arm["reached"].get<float>(), 45, 4) << "held against the arm's weight";
  EXPECT_GT(r["machine"]["up"][1].get<float>(), 0.9f) << "the truck stands";
  p.control(msg::LiftDown, true);
  p.seconds(1);
  p.control(msg::LiftDown, false);
  p.seconds(1);
  EXPECT_NEAR(SeedInPlay::of_mode(p.report(), "hinge")[0]["reached"].get<float>(), 0, 4);
}

// The keyboard works the arm as the Up and Down buttons do: E (or Page Up) lifts, Q (or Page
// Down) lowers.
TEST(MechanismPlay, TheKeysLiftAndLowerTheArm) {
  for (const auto& [up, down] : {std::pair{"e", "q"}, std::pair{"page up", "page down"}}) {
    SeedInPlay p("Crane Truck", 12);
    p.g.game().input().key(up, true);
    p.seconds(1);
    p.g.game().input().key(up, false);
    p.seconds(0.2f);
    EXPECT_NEAR(SeedInPlay::of_mode(p.report(), "hinge")[0]["target"].get<float>(), 45, 2) << up;
    p.g.game().input().key(down, true);
    p.seconds(0.5f);
    p.g.game().input().key(down, false);
    p.seconds(0.2f);
    EXPECT_NEAR(SeedInPlay::of_mode(p.report(), "hinge")[0]["target"].get<float>(), 22.5f, 2) << down;
  }
}

// With the automatic return on (the setting's default) a released arm sinks back toward the
// middle on its own, its drive following the target all the way.
TEST(MechanismPlay, WithAutomaticReturnTheArmComesBackToTheMiddle) {
  SeedInPlay p("Crane Truck", 12, true);
  p.control(msg::LiftUp, true);
  p.seconds(1);
  p.control(msg::LiftUp, false);
  p.seconds(1);
  const auto arm = SeedInPlay::of_mode(p.report(), "hinge")[0];
  EXPECT_NEAR(arm["target"].get<float>(), 45 * std::exp(-1.0f), 2);
  EXPECT_NEAR(arm["reached"].get<float>(), arm["target"].get<float>(), 4);
}

// The press's two pistons go out to their full travel on "up" and hold there.
TEST(MechanismPlay, ThePistonsPushOutToTheirTravel) {
  SeedInPlay p("Piston Press", 11);
  const nlohmann::json r0 = p.report();
  ASSERT_EQ(SeedInPlay::of_mode(r0, "piston").size(), 2u);
  p.control(msg::LiftUp, true);
  p.seconds(1);
  p.control(msg::LiftUp, false);
  p.seconds(0.5f);
  for (const auto& m : SeedInPlay::of_mode(p.report(), "piston")) {
    EXPECT_FLOAT_EQ(m["target"].get<float>(), 0.65f);
    EXPECT_NEAR(m["reached"].get<float>(), 0.65f, 0.05f);
  }
}

// The sprung buggy rests on its springs, drives over the meadow and stays on its wheels.
TEST(MechanismPlay, TheSprungBuggySettlesAndDrives) {
  SeedInPlay p("Sprung Buggy", 13);
  p.seconds(1);
  nlohmann::json r = p.report();
  const auto springs = SeedInPlay::of_mode(r, "spring");
  ASSERT_EQ(springs.size(), 4u);
  for (const auto& s : springs) {
    // Past the free band of 0.02: each spring carries its corner of the buggy.
    EXPECT_GT(std::abs(s["reached"].get<float>()), 0.03f);
    EXPECT_LT(std::abs(s["reached"].get<float>()), 0.2f);
  }
  EXPECT_LT(std::abs(r["machine"]["velocity"][1].get<float>()), 0.1f) << "settled";
  const float x0 = r["machine"]["position"][0], z0 = r["machine"]["position"][2];
  p.control(msg::DriveForward, true);
  p.seconds(3);
  p.control(msg::DriveForward, false);
  r = p.report();
  const float moved = std::hypot(r["machine"]["position"][0].get<float>() - x0, r["machine"]["position"][2].get<float>() - z0);
  EXPECT_GT(moved, 4) << "it drives";
  EXPECT_GT(r["machine"]["up"][1].get<float>(), 0.8f) << "on its wheels";
  EXPECT_EQ(r["machine"]["detached"], 0);
}

// The jet plane: on Fire it rolls, lifts off (after about five seconds) and climbs away from the
// meadow.
TEST(SeedPlay, TheJetPlaneTakesOff) {
  SeedInPlay p("Jet Plane", 10);
  p.seconds(1);
  const nlohmann::json parked = p.report()["machine"];
  EXPECT_LT(parked["height_above_ground"].get<float>(), 1.0f) << "on its wheels";
  p.g.game().input().key("space", true);
  p.seconds(8);
  const nlohmann::json r = p.report()["machine"];
  p.g.game().input().key("space", false);
  std::cout << "the jet plane after 8 s: " << r.dump() << "\n";
  EXPECT_GT(r["height_above_ground"].get<float>(), 10.0f) << "flying";
  const float flown = std::hypot(r["position"][0].get<float>() - parked["position"][0].get<float>(),
                                 r["position"][2].get<float>() - parked["position"][2].get<float>());
  EXPECT_GT(flown, 60.0f);
  EXPECT_EQ(r["detached"], 0);
}

// The hover car holds its height on its two fans, over the meadow and over the lake, settled.
TEST(SeedPlay, TheHoverCarHoldsItsHeight) {
  for (bool lake : {false, true}) {
    SCOPED_TRACE(lake ? "over the lake" : "over the meadow");
    SeedInPlay p("Hover Car", 14, false, [lake](scenarios::HeadlessGame& g) {
      const terrain* ground = g.scene().find_component<terrain>();
      if (lake && ground) g.root().set_position(Vec3(ground->lake_center.x, ground->water_level + 2, ground->lake_center.y));
      g.game().frames(1);
    });
    const char* height = lake ? "height_above_water" : "height_above_ground";
    std::vector<float> h;
    nlohmann::json r;
    for (int i = 0; i < 8; ++i) {
      p.seconds(0.5f);
      r = p.report()["machine"];
      ASSERT_FALSE(r[height].is_null()) << r.dump();
      h.push_back(r[height].get<float>());
    }
    std::cout << (lake ? "over the lake: " : "over the meadow: ") << r.dump() << "\n";
    for (size_t i = 2; i < h.size(); ++i) {
      EXPECT_GT(h[i], 1.5f) << i;
      EXPECT_LT(h[i], 3.5f) << i;
    }
    EXPECT_NEAR(h.back(), h[h.size() - 3], 0.05f) << "settled, not bouncing";
    EXPECT_GT(r["up"][1].get<float>(), 0.97f) << "level";
  }
}

// The rotor craft: Up lifts it off its wheels, let go it holds its height and heading, Down brings
// it back down; Fire's thruster pushes it along while it hovers.
TEST(SeedPlay, TheRotorCraftHoversWhereItWasLeft) {
  SeedInPlay p("Rotor Craft", 11);
  p.seconds(1);
  const nlohmann::json parked = p.report()["machine"];
  ASSERT_LT(parked["height_above_ground"].get<float>(), 1.0f) << "on its wheels";
  const float heading0 = parked["heading"].get<float>();
  float most_turn = 0;
  auto look = [&]() {
    nlohmann::json r = p.report()["machine"];
    most_turn = std::max(most_turn, std::abs(std::remainder(r["heading"].get<float>() - heading0, 360.0f)));
    return r;
  };
  p.g.game().input().key("e", true);
  p.seconds(2.5f);
  p.g.game().input().key("e", false);
  nlohmann::json r = look();
  const float left_at = r["position"][1].get<float>();
  std::cout << "the rotor craft after 2.5 s of Up: " << r.dump() << "\n";
  EXPECT_GT(r["height_above_ground"].get<float>(), 3.0f) << "off the ground";
  p.seconds(1);
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 10; ++i) {
    p.seconds(0.5f);
    r = look();
    low = std::min(low, r["position"][1].get<float>());
    high = std::max(high, r["position"][1].get<float>());
  }
  std::cout << "hovering 5 s: height " << low << " to " << high << " (let go at " << left_at << ")\n";
  EXPECT_GT(low, left_at - 0.3f) << "holds its height";
  EXPECT_LT(high, left_at + 0.8f) << "holds its height";
  EXPECT_LT(most_turn, 3.0f) << "and its heading";
  EXPECT_GT(r["up"][1].get<float>(), 0.97f) << "level";
  // Fire pushes it forward; it stays up.
  const float z0 = r["position"][2].get<float>();
  p.g.game().input().key("space", true);
  p.seconds(2);
  p.g.game().input().key("space", false);
  r = look();
  std::cout << "after 2 s of Fire: " << r.dump() << "\n";
  EXPECT_GT(std::abs(r["position"][2].get<float>() - z0), 3.0f) << "pushed along";
  EXPECT_GT(r["height_above_ground"].get<float>(), 2.0f) << "still flying";
  p.g.game().input().key("q", true);
  p.seconds(6);
  r = look();
  std::cout << "after 6 s of Down: " << r.dump() << "\n";
  EXPECT_LT(r["height_above_ground"].get<float>(), 1.0f) << "landed";
  EXPECT_LT(most_turn, 5.0f) << "the heading held throughout";
  EXPECT_EQ(r["detached"], 0);
}
