// Damage and break-up in the real game on the shipped content: hits use a block's energy up, a
// destroyed block lets go of what stood on it, hard landings knock blocks off, and the state
// report says what happened. Then the machine's lamps and its mechanisms' engine sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "machine/joint_br.h"
#include "machine/messages.h"
#include "machine/motor_sound.h"
#include "machine/root_obj.h"
#include "machine/unparenter.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/messages.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/mixer.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"

using namespace gy;

namespace {

// With GEARYARD_CRASH_SHOT=DIR and a display the crash and the splintering run in a window and
// leave pictures in DIR, to look at.
const char* crash_shots() { return std::getenv("DISPLAY") ? std::getenv("GEARYARD_CRASH_SHOT") : nullptr; }

struct InPlay {
  scenarios::HeadlessGame g;
  explicit InPlay(const std::string& name, bool window = false) : g("damage-" + name, {}, window) {
    EXPECT_TRUE(g.start_editor()) << g.error();
  }

  void play() {
    EXPECT_TRUE(g.press_play()) << g.error();
    g.game().frames(30);
  }
  nlohmann::json report() { return nlohmann::json::parse(state_report(g.game())); }
  void seconds(float s) { g.game().frames(static_cast<int>(s * 60 + 0.5f)); }
  // Hurting collisions on, as the settings panel does when its immortality switch goes off.
  void mortal() { g.root().broadcast(msg::Immortality, true); }

  // A block of the machine by its name and its place relative to the root.
  SceneObject* block(const std::string& name, Vec3 offset) {
    for (SceneObject* o : scene_index(g.root()))
      if (o->name == name && o->get<menu_image>() && glm::length(o->position() - g.root().position() - offset) < 0.1f)
        return o;
    return nullptr;
  }
  // What the editor's build button does with the preview on the anchor of `on` at `offset` from
  // the root: a copy of the block made there, a child of the anchor's parent.
  SceneObject* place(const std::string& name, SceneObject* on, Vec3 offset) {
    const Vec3 want = g.root().position() + offset;
    SceneObject* templ = nullptr;
    for (auto& t : g.editor().objs)
      if (t && t->name == name) templ = t.get();
    for (SceneObject* o : scene_index(*on))
      if (templ && o->name == "joint" && o->parent() == on && glm::length(o->position() - want) < 0.05f) {
        SceneObject* b = g.scene().spawn(*templ, o->position(), o->rotation(), on);
        b->name = name;
        return b;
      }
    ADD_FAILURE() << "no anchor for " << name;
    return nullptr;
  }
  int count_named(const std::string& name) {
    int n = 0;
    for (const auto& r : g.scene().roots()) n += r->name == name ? 1 : 0;
    return n;
  }
};

}  // namespace

// The default car's back box (wood, energy 3) takes three hits, puffing dust at each, and goes on
// the third in splinters; the two wheels it carried lose their hold and fall free to the ground.
TEST(Damage, ABoxTakesThreeHitsAndGoesOnTheThirdLettingItsWheelsFall) {
  InPlay p("hits", crash_shots() != nullptr);
  p.play();
  SceneObject* back = p.block("box", {0, 0, -1});
  ASSERT_NE(back, nullptr);
  auto r = p.report();
  const int bodies = r["machine"]["bodies"];
  for (int hit = 1; hit <= 3; ++hit) {
    back->send(msg::Damage, 1);
    EXPECT_EQ(p.count_named("dust_wood"), hit) << "one puff of dust a hit";
    p.g.game().frames(2);
    r = p.report();
    EXPECT_EQ(r["damage"]["destroyed"].get<int>() > 0, hit == 3) << "hit " << hit << ": " << r["damage"].dump();
  }
  EXPECT_EQ(p.block("box", {0, 0, -1}), nullptr);
  EXPECT_EQ(p.count_named("piece"), 6) << "the wooden box split into its splinters";
  if (const char* dir = crash_shots()) {
    p.g.game().frames(8);
    std::string why;
    EXPECT_TRUE(p.g.game().screenshot(std::string(dir) + "/splinters.png", &why)) << why;
  }
  p.seconds(2);
  r = p.report();
  EXPECT_EQ(r["machine"]["bodies"], bodies - 2) << "the back wheels are no longer joined to the car";
  EXPECT_EQ(r["damage"]["loose_bodies"], 2) << r["damage"].dump();
  EXPECT_EQ(r["damage"]["destroyed"], 3) << "the box and the two wheel blocks that stood on it";
  for (const auto& w : r["damage"]["loose"]) EXPECT_LT(w["height"].get<float>(), 0.8f) << "on the ground: " << w.dump();
  p.seconds(4);
  EXPECT_EQ(p.count_named("piece"), 0) << "the splinters are gone a few seconds later";
}

// A destroyed block lets go of the blocks on it: one that rests against another block of the
// machine sticks to it and rides on as part of the machine, one in the open falls on its own.
TEST(Damage, AReleasedBlockSticksToTheMachineItTouchesOrFalls) {
  InPlay p("release");
  p.g.clear_stage();
  SceneObject* root = &p.g.root();
  SceneObject* front = p.place("box", root, {0, 0, 1});
  SceneObject* right = p.place("box", root, {1, 0, 0});
  ASSERT_TRUE(front && right);
  SceneObject* against = p.place("box", front, {1, 0, 1});  // beside `right`: they touch
  SceneObject* alone = p.place("box", front, {0, 0, 2});
  ASSERT_TRUE(against && alone);
  p.seconds(1.2f);
  p.play();
  front->send(msg::Damage, 100);
  p.seconds(0.03f);
  EXPECT_GT(p.report()["damage"]["sticking"], 0);
  p.seconds(2);
  auto r = p.report();
  EXPECT_EQ(r["damage"]["sticking"], 0);
  EXPECT_EQ(r["damage"]["destroyed"], 1);
  EXPECT_EQ(r["machine"]["blocks"], 2) << "the right box and the one stuck to it: " << r.dump();
  EXPECT_EQ(r["machine"]["detached"], 1) << "the box in the open fell";
  ASSERT_NE(p.block("box", {1, 0, 1}), nullptr) << "it rides at its place on the machine";
}

// A slab of boxes 9 wide and 15 long dropped from 20 units, tipped so that its front edge lands
// first: with immortality on (the first start's setting) nothing breaks; without it the blocks
// near the point of impact are knocked off (with the blocks that stand on them), the back half,
// far from it, stays on the root, and the many contacts of the one landing break blocks off once.
TEST(Damage, AMachineDroppedFromTwentyUnitsLosesTheBlocksNearTheImpactUnlessImmortal) {
  constexpr int kBoxes = 9 * 15 - 1;
  for (bool immortal : {true, false}) {
    SCOPED_TRACE(immortal ? "immortal" : "mortal");
    InPlay p(immortal ? "drop-immortal" : "drop");
    p.g.clear_stage();
    ASSERT_EQ(scenarios::build_boxes(p.g, kBoxes, 9, 15), kBoxes);
    p.g.root().set_position(p.g.root().position() + Vec3(0, 20, 0));
    p.g.root().set_rotation(euler({-12, 0, 0}));
    p.g.game().frames(2);
    ASSERT_TRUE(p.g.press_play()) << p.g.error();
    if (!immortal) p.mortal();
    int landed_at = -1;
    for (int f = 0; f < 200 && landed_at < 0; ++f) {
      p.g.game().frames(1);
      if (p.report()["damage"]["impacts"] > 0) landed_at = f;
    }
    p.seconds(0.4f);
    auto r = p.report();
    if (immortal) {
      EXPECT_EQ(landed_at, -1);
      EXPECT_EQ(r["damage"]["knocked_off"], 0);
      EXPECT_EQ(r["machine"]["blocks"], kBoxes);
      continue;
    }
    ASSERT_GT(landed_at, 0) << "it fell about two seconds before it hit";
    EXPECT_EQ(r["damage"]["impacts"], 1) << "one break-up for the whole landing";
    const int off = r["damage"]["knocked_off"];
    EXPECT_GT(off, 10) << r["damage"].dump();
    EXPECT_GT(r["machine"]["blocks"], kBoxes / 3) << "the far half of the slab stays on the root";
    EXPECT_EQ(r["machine"]["blocks"].get<int>() + r["machine"]["detached"].get<int>(), kBoxes);
    EXPECT_GE(r["machine"]["detached"], off);
  }
}

// The dune buggy dropped from 20 units onto the meadow: it hits hard, its blocks come off and
// tumble near where it hit, in a cloud of dust, and come to rest close by instead of being flung
// across the meadow.
TEST(Damage, ACrashScattersTheBlocksNearTheImpact) {
  const char* shots = crash_shots();
  InPlay p("crash", shots != nullptr);
  std::filesystem::copy_file(std::filesystem::path(GEARYARD_SOURCE_DIR) / "tools/db/seed/Dune Buggy.rgm",
                             p.g.data() / "saves1" / "Dune Buggy.rgm", std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(p.g.load("Dune Buggy", 13, 2000)) << p.g.error();
  p.g.game().frames(70);
  // Nose first, a little on its side: on its wheels it would bounce (they are bodies of their own).
  p.g.root().set_position(p.g.root().position() + Vec3(0, 20, 0));
  p.g.root().set_rotation(euler({40, 0, 20}));
  p.g.game().frames(2);
  ASSERT_TRUE(p.g.press_play()) << p.g.error();
  p.mortal();
  int landed_at = -1;
  for (int f = 0; f < 200 && landed_at < 0; ++f) {
    p.g.game().frames(1);
    if (p.report()["damage"]["impacts"] > 0) landed_at = f;
  }
  ASSERT_GT(landed_at, 0) << "it hit the ground";
  const nlohmann::json hit = p.report()["damage"];
  const Vec3 at(hit["last_impact"][0].get<float>(), hit["last_impact"][1].get<float>(), hit["last_impact"][2].get<float>());
  // The blocks (not the tyres, which roll off down the slope as tyres do).
  float highest = 0, farthest = 0;
  nlohmann::json d;
  for (int i = 0; i < 12; ++i) {
    p.seconds(0.25f);
    if (shots && (i == 0 || i == 3 || i == 11)) {
      std::string why;
      EXPECT_TRUE(p.g.game().screenshot(std::string(shots) + "/crash-" + std::to_string(i) + ".png", &why)) << why;
    }
    d = p.report()["damage"];
    for (const auto& piece : d["loose"]) {
      if (piece["name"] == "owheel") continue;
      const Vec3 q(piece["position"][0].get<float>(), piece["position"][1].get<float>(), piece["position"][2].get<float>());
      highest = std::max(highest, q.y - at.y);
      if (i == 11) farthest = std::max(farthest, glm::length(Vec2(q.x - at.x, q.z - at.z)));
    }
  }
  std::cout << "crash: " << d["knocked_off"] << " knocked off, highest " << highest << " above the impact, farthest "
            << farthest << " from it after 3 s\n";
  EXPECT_GT(d["knocked_off"].get<int>(), 3) << "blocks came off";
  EXPECT_LT(highest, 4.0f) << "tumbling, not thrown into the air";
  EXPECT_LT(farthest, 8.0f) << "they lie about the impact";
}

// The crane truck's arm holds in use, lifted and driven about, but its hinge gives way when the
// truck lands hard on it: the arm falls off and the joint's report reaches the root. Immortality
// is on, so no block is knocked off: the joint breaks by its load alone.
TEST(Damage, TheCraneArmHoldsInUseAndSnapsOffInACrash) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "dropped on its arm" : "in use");
    InPlay p(crash ? "crane-crash" : "crane-use");
    std::filesystem::copy_file(std::filesystem::path(GEARYARD_SOURCE_DIR) / "tools/db/seed/Crane Truck.rgm",
                               p.g.data() / "saves1" / "Crane Truck.rgm", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(p.g.load("Crane Truck", 12, 2000)) << p.g.error();
    p.g.game().frames(70);
    if (crash) {
      // Upside down from 20 units: it lands on the arm.
      p.g.root().set_position(p.g.root().position() + Vec3(0, 20, 0));
      p.g.root().set_rotation(euler({180, 0, 0}));
      p.g.game().frames(2);
    }
    ASSERT_TRUE(p.g.press_play()) << p.g.error();
    // Whether the arm's hinge still holds it to the truck.
    auto arm = [&]() {
      const nlohmann::json r = p.report();
      for (const auto& m : r["machine"]["mechanisms"])
        if (m["mode"] == "hinge") return m["joined"].get<bool>();
      return false;
    };
    p.seconds(0.5f);
    ASSERT_TRUE(arm());
    SceneObject* cam = p.g.scene().find_with_tag(tag::MainCamera);
    if (!crash) {
      cam->send(msg::LiftUp, true);
      p.seconds(1.5f);
      cam->send(msg::LiftUp, false);
      cam->send(msg::DriveForward, true);
      p.seconds(3);
      cam->send(msg::DriveForward, false);
      cam->send(msg::LiftDown, true);
      p.seconds(2);
      cam->send(msg::LiftDown, false);
    } else {
      p.seconds(3);
    }
    const nlohmann::json r = p.report();
    const int breaks = r["damage"]["joint_breaks"]["light"].get<int>() + r["damage"]["joint_breaks"]["heavy"].get<int>();
    std::cout << (crash ? "crashed: " : "used: ") << r["damage"]["joint_breaks"].dump() << " "
              << r["machine"]["mechanisms"].dump() << "\n";
    EXPECT_EQ(arm(), !crash) << "the arm holds in use and falls off in the crash";
    EXPECT_EQ(breaks, crash ? 1 : 0);
    EXPECT_EQ(r["damage"]["knocked_off"], 0) << "immortal: nothing knocked off";
  }
}

// A breakable joint reports how hard it was loaded when it gave way; the bounds report nothing.
TEST(Damage, AJointThatGivesWayReportsItsLoadToTheRoot) {
  struct Row {
    float force;
    int light, heavy;
  };
  const Row rows[] = {{5000, 0, 0}, {7000, 1, 0}, {10000, 0, 0}, {12000, 0, 1}};
  for (const Row& row : rows) {
    Scene scene;
    SceneObject* root = scene.create("root");
    root->tag = "Player";
    auto* r = root->add<root_obj>();
    SceneObject* hinge = scene.create("hinge");
    auto* j = hinge->add<joint_br>();
    scene.run_frames(1);
    j->on_joint_break(row.force);
    EXPECT_EQ(r->light_breaks, row.light) << row.force;
    EXPECT_EQ(r->heavy_breaks, row.heavy) << row.force;
  }
}

// A holder of loose pieces scatters them where they are when it is made, and goes.
TEST(Damage, AnUnparenterLetsItsPiecesGoAndGoes) {
  Scene scene;
  auto holder = std::make_shared<SceneObject>("pieces");
  holder->add<unparenter>();
  for (float x : {-1.0f, 1.0f}) {
    auto piece = std::make_shared<SceneObject>("piece");
    piece->set_local_position({x, 0, 0});
    piece->set_parent(holder.get(), false);
  }
  holder->set_local_position({0, 5, 0});
  scene.adopt(holder);
  scene.run_frames(1);
  EXPECT_EQ(scene.find_root("pieces"), nullptr) << "the holder goes";
  int pieces = 0;
  for (const auto& r : scene.roots())
    if (r->name == "piece") {
      ++pieces;
      EXPECT_NEAR(r->position().y, 5, 1e-4f) << "each keeps its place";
    }
  EXPECT_EQ(pieces, 2);
}

// A headlight on the default car's front and a tail lamp on its back: the headlight follows the
// lights switch; the tail lamp's glass lights up only while "go" is held, and it gives light then
// only with the lights on.
TEST(Lamps, ATailLampIsLitOnlyWhileGoIsHeld) {
  for (bool lights : {true, false}) {
    SCOPED_TRACE(lights ? "lights on" : "lights off");
    InPlay p(lights ? "lamps-on" : "lamps-off");
    SceneObject* front = p.block("box", {0, 0, 1});
    SceneObject* back = p.block("box", {0, 0, -1});
    ASSERT_TRUE(front && back);
    ASSERT_NE(p.place("lamp", front, {0, 0, 2}), nullptr);
    ASSERT_NE(p.place("tail_lamp", back, {0, 0, -2}), nullptr);
    p.g.game().frames(2);
    // What the settings panel's lights switch sends.
    p.g.root().broadcast(msg::Lamps, lights);
    p.play();
    auto lamp = [&](bool react) {
      const auto r = p.report();
      for (const auto& l : r["lamps"])
        if (l["react"] == react) return l;
      ADD_FAILURE() << "no lamp";
      return nlohmann::json{};
    };
    EXPECT_EQ(lamp(false)["lit"], lights) << "the headlight follows the switch";
    EXPECT_EQ(lamp(true)["lit"], false);
    EXPECT_EQ(lamp(true)["glass"], "unlit");
    SceneObject* editor = p.g.scene().find_with_tag(tag::MainCamera);
    editor->send(msg::DriveForward, true);
    p.seconds(0.5f);
    EXPECT_EQ(lamp(true)["lit"], lights) << "while driving forward";
    EXPECT_EQ(lamp(true)["glass"], "lit");
    EXPECT_EQ(lamp(false)["lit"], lights) << "the headlight ignores the drive";
    editor->send(msg::DriveForward, false);
    p.seconds(0.2f);
    EXPECT_EQ(lamp(true)["lit"], false);
    EXPECT_EQ(lamp(true)["glass"], "unlit");
    editor->send(msg::DriveBack, true);
    p.seconds(0.2f);
    EXPECT_EQ(lamp(true)["lit"], false) << "reversing does not light it";
  }
}

// A mechanism's moving part with a top speed of 7 rad/s: its engine starts above 5 % of that
// (0.35 rad/s), at pitch 0.1 at the slowest and 2.3 at full speed, and stops again below.
TEST(EngineSound, ThePitchFollowsTheSpeedAndTheEngineStartsAndStopsAtItsThreshold) {
  Scene scene;
  PhysicsWorld physics(scene);
  physics.set_gravity(Vec3(0));
  AudioSystem audio(scene, AudioBackend::Null);
  SceneObject* part = scene.create("owheel");
  auto* body = part->add<RigidBody>();
  body->angular_drag = 0;
  auto* source = part->add<AudioSource>();
  source->clip_name = "motor";
  source->loop = true;
  auto* engine = part->add<motor_sound>();
  scene.run_frames(1);
  part->send(msg::EngineSound, 7.0f);
  struct Row {
    float w;  // [rad/s]
    bool plays;
    float pitch;
  };
  const Row rows[] = {{0, false, 0.1f}, {0.3f, false, 0.1f}, {0.5f, true, 0.164f}, {3.5f, true, 1.15f},
                      {7, true, 2.3f},  {0.2f, false, 0.1f}};
  for (const Row& r : rows) {
    body->set_angular_velocity({0, r.w, 0});
    scene.run_frames(3, 0.02f);
    EXPECT_EQ(source->is_playing(), r.plays) << r.w;
    EXPECT_NEAR(engine->pitch, r.pitch, 0.01f) << r.w;
    EXPECT_NEAR(source->pitch, r.pitch, 0.01f) << r.w;
  }
}

// Eight engines near full speed and the thuds of a crash together are turned down to stay under
// full scale, never clipped.
TEST(EngineSound, EnginesAndAThudMixWithoutClipping) {
  Scene scene;
  AudioSystem audio(scene, AudioBackend::Null);
  Mixer mixer;
  for (int i = 0; i < 8; ++i) mixer.start(audio.clip("motor"), 0.35f, 2.3f - 0.1f * i, true);
  mixer.start(audio.clip("thud"), 1.0f, 0.8f, false);
  mixer.start(audio.clip("thud"), 0.7f, 1.3f, false);
  std::vector<float> out(2 * 4410);
  float peak = 0;
  for (int block = 0; block < 10; ++block) {
    mixer.mix(out.data(), 4410);
    for (float x : out) peak = std::max(peak, std::abs(x));
  }
  EXPECT_GT(peak, 0.3f) << "they are heard";
  EXPECT_LE(peak, 0.951f);
}
