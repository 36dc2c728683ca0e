// Flying parts on the shipped content, built through the editor in the real game and played: a
// plane of wings and a thruster takes off and flies, a hover machine holds its height, and the
// speed limiter caps a falling body. The figures come from the game's state report.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "machine/fly_force.h"
#include "machine/fly_wheel.h"
#include "machine/force.h"
#include "machine/messages.h"
#include "machine/root_body_fly.h"
#include "machine/wheel.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/render/animator.h"
#include "tests/support/shipped_game.h"
#include "world/terrain.h"

namespace gy {
namespace {

using test_support::ShippedGame;
using Json = nlohmann::json;

// With GEARYARD_FLYING_SHOT=DIR and a display the games run in a window and leave pictures of the
// machines in motion in DIR, to look at.
GameOptions options() {
  GameOptions o = ShippedGame::headless();
  o.headless = !(std::getenv("GEARYARD_FLYING_SHOT") && std::getenv("DISPLAY"));
  return o;
}

// The working copy written at the start of play, kept as DIR/NAME.rgm when GEARYARD_FLYING_SHOT
// is set, so the machine can be opened in a window too.
void keep_machine(ShippedGame& g, const std::string& name) {
  const char* dir = std::getenv("GEARYARD_FLYING_SHOT");
  if (!dir) return;
  std::error_code ec;
  std::filesystem::copy_file(g.data / "saves1" / "temp.rgm", std::filesystem::path(dir) / (name + ".rgm"),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

void picture(ShippedGame& g, const std::string& name) {
  const char* dir = std::getenv("GEARYARD_FLYING_SHOT");
  if (!dir || g.game->options().headless) return;
  std::string why;
  EXPECT_TRUE(g.game->screenshot(std::string(dir) + "/" + name + ".png", &why)) << why;
}

Json report(ShippedGame& g) { return Json::parse(state_report(*g.game))["machine"]; }

// The palette entry of the block named `key`.
int palette_index(constructor& editor, std::string_view key) {
  for (size_t i = 0; i < editor.objs.size(); ++i)
    if (editor.objs[i] && editor.objs[i]->name == key) return static_cast<int>(i);
  return -1;
}

// Builds the block `key` on `anchor` the way a player does: select, preview, Build.
void build(ShippedGame& g, std::string_view key, SceneObject* anchor) {
  ASSERT_NE(anchor, nullptr) << key;
  const int index = palette_index(*g.editor, key);
  ASSERT_GE(index, 0) << key;
  g.editor->objs[index]->get<menu_image>()->bayed = true;  // bought before
  g.game->scene().find_with_tag(tag::MainCamera)->send(msg::SelectBlock, index);
  g.editor->show_preview_on(anchor);
  g.game->frames(14);  // the preview's overlap verdict
  ASSERT_TRUE(g.editor->can_create) << "room for the " << key;
  ASSERT_TRUE(g.press("constructor/build"));
}

// The anchor of the machine whose up is nearest `dir` and, among those, best by `better`.
template <class Better>
SceneObject* anchor_facing(SceneObject& root, Vec3 dir, Better better) {
  SceneObject* best = nullptr;
  for (SceneObject* a : scene_index(root))
    if (a->name == part::Anchor && glm::dot(a->up(), dir) > 0.99f && (!best || better(a, best))) best = a;
  return best;
}

TEST(Flying, APlaneOfWingsAndAThrusterTakesOffAndFlies) {
  ShippedGame g("plane", options());
  g.close_first_start_notices();
  // The starting car, with a thruster on its back and a wing on either side of its roof.
  build(g, "thruster", anchor_facing(*g.root, {0, 0, -1}, [](SceneObject* a, SceneObject* b) {
          return std::abs(a->position().x) < 0.01f && a->position().z < b->position().z;
        }));
  for (float side : {1.0f, -1.0f})
    build(g, "wing", anchor_facing(*g.root, {side, 0, 0}, [](SceneObject* a, SceneObject* b) {
            return a->position().y > b->position().y + 0.01f;
          }));
  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  keep_machine(g, "plane");
  g.game->frames(150);
  const Json parked = report(g);
  EXPECT_LT(parked["speed"].get<float>(), 0.5f);
  EXPECT_LT(parked["height_above_ground"].get<float>(), 1.0f) << "on its wheels";
  fly_force* wing = g.game->scene().find_component<fly_force>();
  ASSERT_NE(wing, nullptr);
  ASSERT_NE(wing->root_body.get(), nullptr) << "the wing lifts the machine's body";

  g.game->input().key("space", true);
  float take_off_speed = -1;
  Json r;
  for (int i = 0; i < 480; ++i) {
    g.game->frames(1);
    r = report(g);
    if (i == 300) picture(g, "plane");
    if (take_off_speed < 0 && r["height_above_ground"].get<float>() > parked["height_above_ground"].get<float>() + 0.5f)
      take_off_speed = r["speed"].get<float>();
  }
  std::cout << "take-off speed " << take_off_speed << ", after 8 s: " << r.dump() << "\n";
  EXPECT_GT(take_off_speed, 10.0f) << "it rolls before it lifts";
  EXPECT_LT(take_off_speed, 30.0f);
  EXPECT_GT(r["height_above_ground"].get<float>(), 5.0f) << "flying";
  EXPECT_GT(r["position"][2].get<float>() - parked["position"][2].get<float>(), 40.0f) << "distance flown";
  EXPECT_EQ(r["detached"].get<int>(), 0);
}

// The plane with ailerons on its wings' ends: full thrust straight ahead for 12 s climbs without
// turning over, and then the steering, worked as a player works it (left to bank, right to take
// the bank off again, a steeper bank when it climbs), flies it round a full circle within a band
// of heights.
TEST(Flying, APlaneFliesACircleWhenSteered) {
  ShippedGame g("plane-circle", options());
  g.close_first_start_notices();
  build(g, "thruster", anchor_facing(*g.root, {0, 0, -1}, [](SceneObject* a, SceneObject* b) {
          return std::abs(a->position().x) < 0.01f && a->position().z < b->position().z;
        }));
  for (float side : {1.0f, -1.0f})
    build(g, "wing", anchor_facing(*g.root, {side, 0, 0}, [](SceneObject* a, SceneObject* b) {
            return a->position().y > b->position().y + 0.01f;
          }));
  for (float side : {1.0f, -1.0f})
    build(g, "aileron", anchor_facing(*g.root, {side, 0, 0}, [side](SceneObject* a, SceneObject* b) {
            return a->position().x * side > b->position().x * side + 0.01f;
          }));
  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  keep_machine(g, "plane_circle");
  g.game->frames(150);
  g.game->input().key("space", true);
  Json r;
  float lowest_up = 1;
  for (int i = 0; i < 12 * 60; ++i) {
    g.game->frames(1);
    r = report(g);
    lowest_up = std::min(lowest_up, r["up"][1].get<float>());
  }
  std::cout << "after 12 s of thrust: " << r.dump() << "\n";
  EXPECT_GT(lowest_up, 0.6f) << "it never turns over";
  EXPECT_GT(r["height_above_ground"].get<float>(), 8.0f) << "flying";
  const float cruise = r["position"][1].get<float>();
  // The pilot: bank left to about 35 degrees, more when above the height it had, less below.
  constexpr float kDeg = 57.29578f;
  float turned = 0, last = r["heading"].get<float>(), low = 1e9f, high = -1e9f, clear = 1e9f;
  bool left = false, right = false;
  auto hold = [&](const char* key, bool& held, bool want) {
    if (held != want) g.game->input().key(key, want);
    held = want;
  };
  int frames = 0;
  for (; frames < 40 * 60 && turned > -360; ++frames) {
    g.game->frames(1);
    r = report(g);
    const float heading = r["heading"].get<float>();
    float step = heading - last;
    if (step > 180) step -= 360;
    if (step < -180) step += 360;
    turned += step;
    last = heading;
    const float y = r["position"][1].get<float>();
    low = std::min(low, y);
    high = std::max(high, y);
    if (r["height_above_ground"].is_number()) clear = std::min(clear, r["height_above_ground"].get<float>());
    const float h = heading / kDeg;
    const Vec3 up(r["up"][0].get<float>(), r["up"][1].get<float>(), r["up"][2].get<float>());
    const float bank = -std::asin(glm::clamp(glm::dot(up, Vec3(std::cos(h), 0, -std::sin(h))), -1.0f, 1.0f)) * kDeg;
    const float want = glm::clamp(35 + 3 * (y - cruise) + 2 * r["velocity"][1].get<float>(), 10.0f, 60.0f);
    hold("left", left, bank < want - 4);
    hold("right", right, bank > want + 4);
    if (frames == 600) picture(g, "plane_circle");
  }
  std::cout << "turned " << turned << " degrees in " << frames / 60.0f << " s, heights " << low << " to " << high
            << " (cruise " << cruise << ")\n";
  EXPECT_LE(turned, -360) << "a full circle to the left";
  EXPECT_GT(low, cruise - 12);
  EXPECT_LT(high, cruise + 12);
  EXPECT_GT(clear, 3.0f) << "clear of the ground";
}

// Two hover fans under the starting car hold it off the ground, out of its wheels' reach, and it
// settles there instead of bouncing; over the lake the water's surface holds it the same way.
TEST(Flying, HoverFansHoldTheCarAboveTheGroundAndTheWater) {
  for (bool lake : {false, true}) {
    SCOPED_TRACE(lake ? "over the lake" : "over the meadow");
    ShippedGame g(lake ? "hover-lake" : "hover", options());
    g.close_first_start_notices();
    for (float end : {1.0f, -1.0f})
      build(g, "fan", anchor_facing(*g.root, {0, -1, 0}, [end](SceneObject* a, SceneObject* b) {
              return a->position().z * end > b->position().z * end;
            }));
    if (lake) {
      const terrain* ground = g.game->scene().find_component<terrain>();
      ASSERT_NE(ground, nullptr);
      g.root->set_position(Vec3(ground->lake_center.x, ground->water_level + 2, ground->lake_center.y));
      g.game->frames(1);
    }
    ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
    if (!lake) keep_machine(g, "hover");
    fly_wheel* fan = g.game->scene().find_component<fly_wheel>();
    ASSERT_NE(fan, nullptr);
    EXPECT_TRUE(fan->game);
    const char* height = lake ? "height_above_water" : "height_above_ground";
    std::vector<float> heights;
    Json r;
    for (int i = 0; i < 10; ++i) {
      g.game->frames(30);
      r = report(g);
      ASSERT_FALSE(r[height].is_null()) << r.dump();
      heights.push_back(r[height].get<float>());
    }
    std::cout << (lake ? "over the lake: " : "over the meadow: ") << r.dump() << "\n";
    picture(g, lake ? "hover-lake" : "hover");
    // On its wheels the car's middle stands 0.66 above the ground; the fans hold it about 2.5 up.
    for (size_t i = 2; i < heights.size(); ++i) {
      EXPECT_GT(heights[i], 2.0f) << i;
      EXPECT_LT(heights[i], 3.0f) << i;
    }
    EXPECT_NEAR(heights.back(), heights[heights.size() - 3], 0.05f) << "settled, not bouncing";
    EXPECT_GT(r["up"][1].get<float>(), 0.97f) << "nearly level";
  }
}

// A propeller above the car's nose, spun by its own control (the car's wheels are not driven), pulls
// the car forward.
// Both hands of propeller: the left-handed one turns the other way and pulls the same way.
TEST(Flying, APropellerOfEitherHandPullsTheCar) {
  float spun[2] = {0, 0};
  for (int hand = 0; hand < 2; ++hand) {
    const std::string key = hand == 0 ? "propeller" : "left_propeller";
    ShippedGame g(key, options());
    g.close_first_start_notices();
    // On a box above the car's nose, so the vanes turn clear of the ground and of the car.
    auto front_most = [](SceneObject* a, SceneObject* b) { return a->position().z > b->position().z + 0.01f; };
    build(g, "box", anchor_facing(*g.root, {0, 1, 0}, front_most));
    build(g, key, anchor_facing(*g.root, {0, 0, 1}, [](SceneObject* a, SceneObject* b) {
            return a->position().y > b->position().y + 0.01f ||
                   (std::abs(a->position().y - b->position().y) < 0.01f && a->position().z > b->position().z);
          }));
    ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
    g.game->frames(150);
    const Json parked = report(g);
    SceneObject* prop = nullptr;
    for (SceneObject* o : scene_index(*g.root))
      if (o->name == key) prop = o;
    ASSERT_NE(prop, nullptr);
    prop->send(msg::Forward, true);
    g.game->frames(180);
    picture(g, key);
    spun[hand] = prop->get<wheel>()->owheel->get<RigidBody>()->angular_velocity().z;
    Json r = report(g);
    const float pulled = r["position"][2].get<float>() - parked["position"][2].get<float>();
    EXPECT_GT(pulled, 3.0f) << key << ": three seconds of the propeller pull the car forward";
    EXPECT_LT(std::abs(r["position"][0].get<float>() - parked["position"][0].get<float>()), 0.3f * pulled);
    EXPECT_LT(r["speed"].get<float>(), 3.0f) << "a propeller is slow";
    // Turned the other way it pushes the car back.
    prop->send(msg::Forward, false);
    prop->send(msg::Backward, true);
    const float before = r["position"][2].get<float>();
    g.game->frames(180);
    r = report(g);
    EXPECT_LT(r["position"][2].get<float>(), before - 2.0f) << key;
  }
  EXPECT_LT(spun[0] * spun[1], -1) << "the two hands turn opposite ways (" << spun[0] << ", " << spun[1] << ")";
}

// A rotor craft: the starting car with a propeller looking up on its nose and a left-hand one on its
// tail. Up (E) spins both so they lift the car off; let go they hold the height it was left at;
// Down (Q) lets it sink. The two hands turn equally fast the opposite ways, so the car keeps its
// heading, and the hubs right it, so it does not tip over.
TEST(Flying, ARotorCraftClimbsHoversAndSinks) {
  ShippedGame g("rotor-craft", options());
  g.close_first_start_notices();
  // The roof's end-most anchors, two units apart, so the vanes turn clear of each other.
  auto top_most_at = [](float z_sign) {
    return [z_sign](SceneObject* a, SceneObject* b) {
      if (std::abs(a->position().z - b->position().z) > 0.01f) return a->position().z * z_sign > b->position().z * z_sign;
      return a->position().y > b->position().y;
    };
  };
  build(g, "propeller", anchor_facing(*g.root, {0, 1, 0}, top_most_at(1)));
  build(g, "left_propeller", anchor_facing(*g.root, {0, 1, 0}, top_most_at(-1)));
  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  keep_machine(g, "rotor-craft");
  g.game->frames(150);
  const Json parked = report(g);
  const float ground = parked["height_above_ground"].get<float>();
  ASSERT_LT(ground, 1.0f) << "on its wheels";
  float most_turn = 0, lowest_up = 1;
  auto watch = [&](const Json& r) {
    most_turn = std::max(most_turn, std::abs(std::remainder(r["heading"].get<float>() - parked["heading"].get<float>(), 360.0f)));
    lowest_up = std::min(lowest_up, r["up"][1].get<float>());
  };
  g.game->input().key("e", true);
  Json r;
  for (int i = 0; i < 180; ++i) {
    g.game->frames(1);
    watch(r = report(g));
    if (i == 150) picture(g, "rotor-craft");
  }
  g.game->input().key("e", false);
  const float climbed = r["height_above_ground"].get<float>() - ground;
  std::cout << "rotor craft after 3 s of Up: " << r.dump() << "\n";
  EXPECT_GT(climbed, 3.0f) << "three seconds of Up lift the car off";
  EXPECT_LT(std::hypot(r["position"][0].get<float>() - parked["position"][0].get<float>(),
                       r["position"][2].get<float>() - parked["position"][2].get<float>()), 2.0f) << "straight up";

  // Let go it comes to a stop within a second and then holds its height for five more.
  const float left_at = r["position"][1].get<float>();
  g.game->frames(60);
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 10; ++i) {
    g.game->frames(30);
    watch(r = report(g));
    low = std::min(low, r["position"][1].get<float>());
    high = std::max(high, r["position"][1].get<float>());
  }
  std::cout << "rotor craft hovering, height " << low << " to " << high << " (let go at " << left_at << "): " << r.dump()
            << "\n";
  EXPECT_GT(low, left_at - 0.3f) << "holds its height";
  EXPECT_LT(high, left_at + 0.8f) << "holds its height";
  EXPECT_LT(std::abs(r["velocity"][1].get<float>()), 0.2f) << "hovering";

  // Down lets it sink, upright, and it lands.
  g.game->input().key("q", true);
  g.game->frames(60);
  r = report(g);
  EXPECT_LT(r["velocity"][1].get<float>(), -0.8f) << "sinking";
  for (int i = 0; i < 10; ++i) {
    g.game->frames(30);
    watch(r = report(g));
  }
  std::cout << "after 6 s of Down: " << r.dump() << "\n";
  EXPECT_LT(r["height_above_ground"].get<float>(), ground + 0.3f) << "landed";
  EXPECT_GT(lowest_up, 0.95f) << "upright throughout";
  EXPECT_LT(most_turn, 4.0f) << "the two hands' twists cancel: the heading holds";
  EXPECT_EQ(r["detached"].get<int>(), 0);

  // On the ground the rotors idle, and driving forward leaves them alone.
  g.game->input().key("q", false);
  g.game->input().key("up", true);
  g.game->frames(30);
  g.game->input().key("up", false);
  for (SceneObject* o : scene_index(*g.root))
    if (wheel* w = o->get<wheel>(); w && w->lift_controls) {
      EXPECT_EQ(w->direct, "lockal");
      // About idle (the governor meets the bumps), never the drive's speed.
      EXPECT_GE(std::abs(w->motor.target), 800 * 0.25f - 1) << "a lifting hub ignores the drive controls";
      EXPECT_LT(std::abs(w->motor.target), 800 * 0.35f) << "a lifting hub ignores the drive controls";
    }
}

// The jet on the car's roof pushes it forward along its length while the fire control is held.
// Ailerons on the wings' ends bank the plane with the steering: once it flies, holding left rolls it
// to the left, and the left aileron's flap turns up.
TEST(Flying, AileronsBankThePlane) {
  ShippedGame g("aileron", options());
  g.close_first_start_notices();
  build(g, "thruster", anchor_facing(*g.root, {0, 0, -1}, [](SceneObject* a, SceneObject* b) {
          return std::abs(a->position().x) < 0.01f && a->position().z < b->position().z;
        }));
  for (float side : {1.0f, -1.0f}) {
    auto highest = [](SceneObject* a, SceneObject* b) { return a->position().y > b->position().y + 0.01f; };
    build(g, "wing", anchor_facing(*g.root, {side, 0, 0}, highest));
    // The outer-most anchor on that side: the wing's end.
    build(g, "aileron", anchor_facing(*g.root, {side, 0, 0}, [side](SceneObject* a, SceneObject* b) {
            return a->position().x * side > b->position().x * side + 0.01f;
          }));
  }
  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  g.game->frames(150);
  g.game->input().key("space", true);
  Json r;
  for (int i = 0; i < 240 && (r.is_null() || r["height_above_ground"].get<float>() < 3.0f); ++i) {
    g.game->frames(1);
    r = report(g);
  }
  ASSERT_GT(r["height_above_ground"].get<float>(), 3.0f) << "it flies";
  const float level = r["up"][0].get<float>();
  g.game->input().key("left", true);
  g.game->frames(60);  // the wings' drag damps the roll
  r = report(g);
  std::cout << "banked: " << r.dump() << "\n";
  EXPECT_LT(r["up"][0].get<float>(), level - 0.2f) << "rolled to the left";
  int flaps = 0;
  for (fly_force* w : g.root->get_all_in_children<fly_force>())
    if (w->zak) {
      ++flaps;
      EXPECT_NEAR(std::remainder(w->zak->local_euler().z - (w->rul_direct ? 12.0f : -12.0f), 360.0f), 0.0f, 0.01f);
      EXPECT_FLOAT_EQ(w->rul_force, w->rul_direct ? -w->rul_value : w->rul_value);
    }
  EXPECT_EQ(flaps, 2);
  g.game->input().key("left", false);
  g.game->frames(1);
  for (fly_force* w : g.root->get_all_in_children<fly_force>()) EXPECT_FLOAT_EQ(w->rul_force, 1.0f) << "released";
}

TEST(Flying, TheJetPushesAlongItsLength) {
  ShippedGame g("jet", options());
  g.close_first_start_notices();
  build(g, "jet", anchor_facing(*g.root, {0, 1, 0}, [](SceneObject* a, SceneObject* b) {
          return a->position().y > b->position().y + 0.01f;
        }));
  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  SceneObject* fire = g.gui->find(ui_path::FireButton);
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->active_self()) << "a machine that thrusts has the fire control on screen";
  g.game->frames(150);
  const Json parked = report(g);
  g.game->input().key("space", true);
  g.game->frames(120);
  const Json r = report(g);
  picture(g, "jet");
  EXPECT_GT(r["position"][2].get<float>() - parked["position"][2].get<float>(), 5.0f);
  force* jet = g.game->scene().find_component<force>();
  ASSERT_NE(jet, nullptr);
  ASSERT_NE(jet->flame(), nullptr);
  EXPECT_TRUE(jet->flame()->is_emitting());
}

// The wing's angle of attack: the signed angle about the span from the chord to the motion, in
// units of 90 degrees.
TEST(Flying, AWingsAngleOfAttack) {
  // A wing of forward (the span) +z, up +y and so right +x: its chord is minus its right.
  const Vec3 span(0, 0, 1), chord(-1, 0, 0), up(0, 1, 0);
  const float s = std::sqrt(0.5f);
  struct Case {
    Vec3 motion;
    float angle;
  } cases[] = {
      {chord * 3.0f, 0},           // along the chord: no lift
      {(chord + up) * s, -0.5f},   // 45 degrees toward up: lift points down
      {(chord - up) * s, 0.5f},    // 45 degrees toward down
      {Vec3(0), 0},                // no motion, no lift
      {-up, 1.0f},                 // falling flat: full angle
  };
  for (const Case& c : cases) EXPECT_NEAR(fly_force::attack_angle(span, chord, c.motion), c.angle, 1e-4f);
}

// The root's speed limiter holds a body falling at 150 units a second at 100.
TEST(Flying, TheSpeedLimiterCapsEachAxis) {
  ShippedGame g("limit");
  g.close_first_start_notices();
  ASSERT_NE(g.root->get<root_body_fly>(), nullptr) << "the shipped root carries the limiter";
  ASSERT_TRUE(g.press(std::string(ui_path::PlayButton)));
  RigidBody* body = g.root->get<RigidBody>();
  g.root->translate({0, 500, 0});
  body->set_velocity({20, -150, 120});
  g.game->frames(2);
  const Vec3 v = body->velocity();
  EXPECT_NEAR(v.y, -100.0f, 1.0f);
  EXPECT_LE(v.z, 100.01f);
  EXPECT_GT(v.z, 50.0f);
}

}  // namespace
}  // namespace gy
