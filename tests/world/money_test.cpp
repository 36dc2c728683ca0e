// Coins and the money counter: a coin pays once to a physics object, the scatterer drops coins
// only where there is ground, and the counter counts every gain up one unit a second.
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/animator.h"
#include "platform/ui/text.h"
#include "world/money_take.h"
#include "world/world_tally.h"
#include "world_fixture.h"
#include "editor/messages.h"

namespace gy::test {
namespace {

struct Money : WorldFixture {
  world_tally* tally = nullptr;
  void SetUp() override {
    WorldFixture::SetUp();
    tally = scene.create("world")->add<world_tally>();
  }
  SceneObject* coin(Vec3 at) {
    return make("coin", [&](SceneObject& o) {
      o.set_position(at);
      auto* c = o.add<SphereCollider>();
      c->is_trigger = true;
      c->radius = 0.8f;
      o.add<money_take>();
      o.add<moneta>();
    });
  }
  // A falling ball, with a body (collects) or without one (scenery, does not).
  SceneObject* ball(Vec3 at, bool body) {
    return make("ball", [&](SceneObject& o) {
      o.set_position(at);
      o.add<SphereCollider>()->radius = 0.3f;
      if (body) o.add<RigidBody>();
    });
  }
};

TEST_F(Money, ACoinPaysOnceToAPhysicsObjectAndNothingToScenery) {
  coin({0, 0, 0});
  ball({0, 0.5f, 0}, false);  // scenery overlapping it
  seconds(0.5f);
  EXPECT_TRUE(till->paid.empty());
  EXPECT_NE(scene.find("coin"), nullptr);
  ball({0, 3, 0}, true);   // two bodies falling through it one after the other
  ball({0, 4, 0}, true);
  seconds(2);
  EXPECT_EQ(till->paid, std::vector<int>{1});
  EXPECT_EQ(scene.find("coin"), nullptr);
  EXPECT_EQ(tally->counts["coins_taken"], 1);
}

TEST_F(Money, TheScattererDropsCoinsOnlyOverGround) {
  // Ground under the half of the disc with x > 0.
  make("ground", [&](SceneObject& o) {
    o.set_position({50, -1, 0});
    o.add<BoxCollider>()->size = {100, 2, 200};
  });
  auto coin_template = std::make_shared<SceneObject>("coin_template");
  scene.add_template(coin_template);
  SceneObject* templ = coin_template.get();
  auto* p = make("picker", [&](SceneObject& o) {
               o.set_position({0, 100, 0});
               auto* mp = o.add<money_picker>();
               mp->money = templ;
               mp->count = 400;
               mp->radius = 90;
             })->get<money_picker>();
  // About half of the draws land on the ground; each coin floats 1.7 above it.
  EXPECT_GT(p->spawned, 150);
  EXPECT_LT(p->spawned, 250);
  int on_ground = 0;
  for (const auto& r : scene.roots())
    if (r->name == "coin_template") on_ground += r->position().x >= 0 && std::abs(r->position().y - 1.7f) < 1e-3f;
  EXPECT_EQ(on_ground, p->spawned + 0) << "every coin stands over the ground, none beside it";
}

struct Counter : Money {
  add_money* counter = nullptr;
  ui::Text* text = nullptr;
  AudioSource* aud = nullptr;
  void make_counter() {
    audio.add_clip("coin", synth::tone(1200, 0.1f, 0.2f));
    SceneObject* o = make("money", [&](SceneObject& c) {
      auto* a = c.add<Animator>();
      a->state_texts = {"hidden", "shown"};
      a->transition_texts = {"hidden -> shown : add", "shown -> hidden : !add"};
      c.add<AudioSource>()->clip_name = "coin";
      c.add<add_money>();
      child(c, "Text")->add<ui::Text>();
    });
    counter = o->get<add_money>();
    text = o->find("Text")->get<ui::Text>();
    aud = o->get<AudioSource>();
  }
};

TEST_F(Counter, TwoGainsOfFiveRunTheCounterToTen) {
  make_counter();
  auto* anim = counter->obj().get<Animator>();
  text->text = "7";  // what a count before left on the label
  counter->obj().send(msg::AddMoney, 5);
  frame();
  EXPECT_EQ(anim->state(), "shown");
  EXPECT_EQ(text->text, "0") << "the pill shows where the count starts, not an old figure or nothing";
  seconds(1.0f);
  counter->obj().send(msg::AddMoney, 5);
  // Watch the count: it only rises, by one at a time, to 10, then the counter hides.
  int last = 0, highest = 0;
  float top_pitch = 1;
  bool dropped = false;
  for (int f = 0; f < 60 * 12; ++f) {
    frame();
    const int shown = text->text.empty() ? 0 : std::stoi(text->text);
    if (shown < last) dropped = true;
    EXPECT_LE(shown - last, 1);
    last = shown;
    highest = std::max(highest, shown);
    top_pitch = std::max(top_pitch, aud->pitch);
    if (shown == 10 && !counter->can_zero) break;
  }
  EXPECT_FALSE(dropped) << "no reset between the gains";
  EXPECT_EQ(highest, 10);
  EXPECT_NEAR(top_pitch, 1.10f, 1e-4) << "the coin sound rose by 0.01 for each of ten units";
  frame();
  EXPECT_EQ(counter->moneys, 0);
  EXPECT_EQ(counter->moneys_to_add, 0);
  EXPECT_FLOAT_EQ(aud->pitch, 1);
  EXPECT_EQ(anim->state(), "hidden");
  EXPECT_EQ(tally->counts["money_earned"], 10);
}

TEST_F(Counter, AGainOfTenTakesTenSeconds) {
  make_counter();
  counter->obj().send(msg::AddMoney, 10);
  seconds(9.5f);
  EXPECT_EQ(text->text, "9");
  seconds(1);
  EXPECT_EQ(text->text, "10");
}

}  // namespace
}  // namespace gy::test
