// The flamethrower and the lightning gun of the shipped catalogue, set up alone in the world with
// targets that note what they hear: the flamethrower's heat-up and bursts, the lightning gun's
// range, its arc and its button.
#include <gtest/gtest.h>

#include "machine/messages.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "weapons/electro.h"
#include "weapons/flamethrower.h"
#include "editor/button_editor.h"
#include "model/catalogue/menu_image.h"
#include "weapons_fixture.h"
#include "editor/messages.h"

using namespace gy;
using namespace gy::weapons_test;

namespace {

// Far from the machine and from anything else in the world, up in the air.
const Vec3 kSpot{60, 30, -60};

}  // namespace

// The shipped flamethrower heats for a second (ten steps of 0.1 s, each a little over 0.1 s at
// 60 frames a second) before an enemy in its sweep first burns, then burns it on every frame;
// one frame out of the sweep and the heat starts again from nothing.
TEST(Flamethrower, HeatsUpForASecondThenBurnsEveryFrameAndCoolsWhenTheEnemyLeaves) {
  World w("flame-heat");
  SceneObject* f = w.block("flamethrower", kSpot);
  ASSERT_NE(f, nullptr);
  auto* ft = f->get<flamethrower>();
  ASSERT_NE(ft, nullptr);
  EXPECT_EQ(ft->mess, msg::SetOnFire);
  EXPECT_FLOAT_EQ(ft->timer, 1);
  auto* flame = f->find(part::WeaponMouth)->get<ParticleSystem>();
  ASSERT_NE(flame, nullptr);

  hit_log* enemy = w.target(kSpot + Vec3(0, 0, 3.5f));
  const double start = w.scene().time();
  w.frames(1);
  EXPECT_TRUE(flame->is_playing()) << "the flame shows from the first frame of contact";
  w.seconds(0.9);
  EXPECT_EQ(enemy->flames, 0) << "nothing burns before the heat-up";
  w.seconds(0.5);
  ASSERT_GT(enemy->flames, 0);
  const double first = enemy->flame_times.front() - start;
  EXPECT_GE(first, 1.0);
  EXPECT_LE(first, 1.25);
  const int before = enemy->flames;
  w.frames(10);
  EXPECT_EQ(enemy->flames, before + 10) << "once hot, a burn on every frame";

  // Out of the sweep for one frame: the burst ends, and coming back heats up from zero.
  SceneObject* e = enemy->object();
  e->set_position(kSpot + Vec3(0, 20, 0));
  w.frames(1);
  EXPECT_FALSE(ft->looping);
  EXPECT_FALSE(flame->is_playing());
  e->set_position(kSpot + Vec3(0, 0, 3.5f));
  const int cooled = enemy->flames;
  w.seconds(0.9);
  EXPECT_EQ(enemy->flames, cooled);
  w.seconds(0.5);
  EXPECT_GT(enemy->flames, cooled);
}

// What the sweep burns and when, by mode: an untagged object is no victim by itself; without a
// heat-up the first frame burns; bound to a button, heat builds while the button is held with
// nothing in front, so an enemy met after 2 s burns at once, and releasing stops it.
TEST(Flamethrower, ModesDecideWhatBurnsAndWhen) {
  World w("flame-modes");
  {
    SceneObject* f = w.block("flamethrower", kSpot);
    hit_log* crate = w.target(kSpot + Vec3(0, 0, 3), /*enemy=*/false);
    w.seconds(2);
    EXPECT_EQ(crate->flames, 0) << "by itself it burns only enemies";
    EXPECT_FALSE(f->get<flamethrower>()->looping);
    w.scene().remove(f);
    w.scene().remove(crate->object());
    w.frames(1);
  }
  {
    SceneObject* f = w.block("flamethrower", kSpot + Vec3(20, 0, 0));
    f->get<flamethrower>()->timer = 0;
    hit_log* enemy = w.target(kSpot + Vec3(20, 0, 3));
    w.frames(1);
    EXPECT_EQ(enemy->flames, 1) << "no heat-up: the first frame burns";
    w.scene().remove(f);
    w.scene().remove(enemy->object());
    w.frames(1);
  }
  {
    SceneObject* f = w.block("flamethrower", kSpot + Vec3(40, 0, 0));
    f->send(msg::CustomControl, true);
    f->send(msg::CustomDrive, -1);
    w.seconds(2.2);
    auto* ft = f->get<flamethrower>();
    EXPECT_TRUE(ft->looping) << "held, it blows with nothing in front";
    EXPECT_TRUE(ft->hot());
    hit_log* enemy = w.target(kSpot + Vec3(40, 0, 3));
    w.frames(1);
    EXPECT_EQ(enemy->flames, 1) << "heat built while held burns at once";
    f->send(msg::CustomDrive, 0);
    w.frames(5);
    EXPECT_EQ(enemy->flames, 1) << "released, it stops";
    EXPECT_FALSE(ft->looping);
    f->send(msg::CustomDrive, 1);
    w.frames(1);
    EXPECT_FALSE(ft->hot()) << "a new press heats from zero";
  }
}

// The shipped lightning gun: an enemy 9.9 units away is zapped, one at 10.1 is not; the arc,
// shown for the 0.1 s before the zap, runs from the orb to within half a unit of the point 1.5
// above the target and is a jagged line that changes every frame; then it is gone again.
TEST(LightningGun, ZapsWithinItsRangeOnlyAlongAFlickeringArcThatReachesTheTarget) {
  struct Case {
    float distance;
    bool zapped;
  };
  for (const Case c : {Case{9.9f, true}, Case{10.1f, false}}) {
    SCOPED_TRACE(c.distance);
    World w("arc-" + std::to_string(static_cast<int>(c.distance * 10)));
    hit_log* enemy = w.target(kSpot + Vec3(c.distance, 0, 0));
    SceneObject* t = w.block("tesla", kSpot);
    ASSERT_NE(t, nullptr);
    auto* gun = t->get<electro>();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->LR, nullptr);
    EXPECT_FLOAT_EQ(gun->shoot_dist, 10);
    w.frames(1);
    if (!c.zapped) {
      w.seconds(3.5);
      EXPECT_EQ(enemy->zaps, 0);
      EXPECT_FALSE(gun->target);
      EXPECT_LE(gun->LR->position_count(), 1);
      continue;
    }
    ASSERT_TRUE(gun->can) << "the arc shows";
    const Vec3 aim = enemy->object()->position() + Vec3(0, electro::kAimHeight, 0);
    std::vector<Vec3> first = gun->LR->positions;
    ASSERT_GE(first.size(), 3u);
    EXPECT_LT(glm::length(first.front() - gun->arc_start()), 1e-4f);
    EXPECT_LE(glm::length(first.back() - aim), electro::kArrive);
    for (size_t i = 0; i + 1 < first.size(); ++i)
      EXPECT_GT(glm::length(first[i] - aim), electro::kArrive) << "the arc stops at its first arrival";
    w.frames(1);
    EXPECT_NE(gun->LR->positions, first) << "the arc flickers";
    EXPECT_EQ(enemy->zaps, 0) << "the target dies after the arc has shown";
    w.seconds(0.12);
    EXPECT_EQ(enemy->zaps, 1);
    EXPECT_FALSE(gun->can);
    EXPECT_EQ(gun->LR->position_count(), 1) << "nothing drawn between zaps";
    w.seconds(2.5);
    EXPECT_EQ(enemy->zaps, 1) << "once every 3 s";
    w.seconds(0.6);
    EXPECT_EQ(enemy->zaps, 2) << "a target that stays is zapped again";
  }
}

// Bound to a button the gun waits for the press: -1 does nothing, 1 zaps, a second press within
// 3 s does not; an old target that walked out of range is still the target when nothing else is.
TEST(LightningGun, BoundItZapsOnlyOnPressOnceEveryThreeSecondsAndKeepsItsLastTarget) {
  World w("arc-button");
  SceneObject* t = w.block("tesla", kSpot);
  auto* gun = t->get<electro>();
  t->send(msg::CustomControl, true);
  hit_log* enemy = w.target(kSpot + Vec3(0, 0, 5));
  w.seconds(3.5);
  EXPECT_EQ(enemy->zaps, 0) << "bound, it does not zap by itself";
  t->send(msg::CustomDrive, -1);
  w.seconds(0.3);
  EXPECT_EQ(enemy->zaps, 0);
  t->send(msg::CustomDrive, 1);
  w.seconds(0.3);
  EXPECT_EQ(enemy->zaps, 1);
  t->send(msg::CustomDrive, 1);
  w.seconds(0.3);
  EXPECT_EQ(enemy->zaps, 1) << "still recharging";
  enemy->object()->set_position(kSpot + Vec3(0, 0, 40));
  w.seconds(3);
  t->send(msg::CustomDrive, 1);
  w.seconds(0.3);
  EXPECT_EQ(enemy->zaps, 2) << "nothing nearer: the last target is zapped wherever it is";
  EXPECT_EQ(gun->target, enemy->object());
}

// On the roof of the starting car in play, both weapons work past the machine's own blocks: the
// flame passes over the box in front and burns an enemy ahead, the arc reaches one beside.
TEST(RoofWeapons, FlameAndLightningWorkFromTheRoofOfTheStartingCarInPlay) {
  for (const char* key : {"flamethrower", "tesla"}) {
    SCOPED_TRACE(key);
    World w(std::string("roof-") + key);
    SceneObject& root = w.g.root();
    SceneObject* top = nullptr;
    for (auto& c : root.children())
      if (c->name == part::Anchor && glm::dot(c->position() - root.position(), Vec3(0, 1, 0)) > 0.9f) top = c.get();
    ASSERT_NE(top, nullptr);
    SceneObject* weapon = w.g.editor().place_block(*w.catalogue(key), top, top->rotation());
    ASSERT_NE(weapon, nullptr);
    ASSERT_TRUE(w.g.press_play()) << w.g.error();
    w.seconds(1);
    hit_log* enemy = w.target(weapon->position() + root.forward() * 4.0f, true, 0, Vec3(1, 3, 1));
    w.seconds(3.5);
    if (std::string(key) == "flamethrower") EXPECT_GT(enemy->flames, 0);
    else EXPECT_EQ(enemy->zaps, 1);
    const auto tally = w.weapons_report();
    EXPECT_EQ(tally["shots"], 1) << "one burst, or one zap";
    EXPECT_EQ(tally["hits"], 1);
  }
}

// A control button made in the editor for a flamethrower and a lightning gun on the car's roof:
// in play neither acts by itself; pressed, the flame blows and the gun zaps the enemy ahead;
// released, the flame stops.
TEST(RoofWeapons, BoundToAControlButtonTheyActOnlyWhileItIsPressed) {
  World w("roof-button");
  SceneObject& root = w.g.root();
  auto send = [&](std::string_view m, const Arg& a = {}) { w.scene().find_with_tag(tag::MainCamera)->send(m, a); };
  SceneObject* top = nullptr;
  for (auto& c : root.children())
    if (c->name == part::Anchor && glm::dot(c->position() - root.position(), Vec3(0, 1, 0)) > 0.9f) top = c.get();
  ASSERT_NE(top, nullptr);
  SceneObject* flame = w.g.editor().place_block(*w.catalogue("flamethrower"), top, top->rotation());
  SceneObject* tesla_on = nullptr;
  for (auto& c : flame->children())
    if (c->name == part::Anchor) tesla_on = c.get();
  SceneObject* tesla = nullptr;
  if (tesla_on) {
    tesla = w.g.editor().place_block(*w.catalogue("tesla"), tesla_on, tesla_on->rotation());
  } else {  // the flamethrower takes nothing on it: the lightning gun goes on the back box
    // (The anchor is found first: placing a block adds to the children being walked.)
    SceneObject* back_top = nullptr;
    for (auto& c : root.children())
      if (c->get<menu_image>() && glm::dot(c->position() - root.position(), root.forward()) < -0.5f)
        for (auto& a : c->children())
          if (a->name == part::Anchor && glm::dot(a->position() - c->position(), Vec3(0, 1, 0)) > 0.9f) back_top = a.get();
    if (back_top) tesla = w.g.editor().place_block(*w.catalogue("tesla"), back_top, back_top->rotation());
  }
  ASSERT_TRUE(flame && tesla);
  w.frames(2);
  send(msg::TakeMoney, 100000);
  send(msg::OpenControlsMenu);
  send(msg::NewButton);
  ASSERT_EQ(w.g.editor().state, "create_button");
  w.g.editor().button_editor_part()->place_button({300, -40});
  send(msg::NewButtonPlaced);
  w.g.editor().button_editor_part()->bind_part(flame);
  w.g.editor().button_editor_part()->bind_part(tesla);
  send(msg::PartsBound);
  send(msg::DirectionsChosen);
  send(msg::IconChosen, 0);
  ASSERT_EQ(w.g.editor().state, "constructor");
  ASSERT_TRUE(w.g.press_play()) << w.g.error();
  w.seconds(1);
  hit_log* enemy = w.target(flame->position() + root.forward() * 4.0f, true, 0, Vec3(1, 3, 1));
  w.seconds(3.5);
  EXPECT_EQ(enemy->flames, 0);
  EXPECT_EQ(enemy->zaps, 0) << "bound, the lightning gun waits for its button";
  SceneObject* button = w.scene().find_with_tag(tag::Interface)->find("controls/cbutton1");
  ASSERT_NE(button, nullptr);
  button->send(msg::ButtonPressed);
  w.seconds(1.5);
  EXPECT_GT(enemy->flames, 0);
  EXPECT_EQ(enemy->zaps, 1);
  button->send(msg::ButtonReleased);
  w.frames(2);
  const int burned = enemy->flames;
  w.seconds(1);
  EXPECT_EQ(enemy->flames, burned) << "released, the flame stops";
  EXPECT_FALSE(flame->get<flamethrower>()->looping);
}
