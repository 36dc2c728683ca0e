// The goblin camps of the shipped world in the real game, checked through the state report: the
// default car driven into a camp's spawn zone meets its goblins one every 2.1 s up to ten, and a
// goblin it shoots with a default bullet dies once and pays once, one set on fire runs and dies
// 5 s later.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "scenarios/game_scenes.h"
#include "world/ai.h"
#include "world/messages.h"

using namespace gy;

namespace {

struct AtCamp {
  scenarios::HeadlessGame g{"camp-play"};
  nlohmann::json report() { return nlohmann::json::parse(state_report(g.game())); }
  int goblins_alive() {
    const auto a = report()["world"]["alive"];
    return a["goblin"].get<int>() + a["spear_man"].get<int>() + a["archer"].get<int>();
  }
};

TEST(CampPlay, ACampsGoblinsComeEvery2Point1SecondsUpToTenAndEachDeathPaysOnce) {
  AtCamp t;
  // Outside the east camp's zone (90 units across), facing the camp.
  ASSERT_TRUE(scenarios::car_at_camp(t.g, "camp_east", 52)) << t.g.error();
  t.g.game().frames(70);
  ASSERT_TRUE(t.g.press_play()) << t.g.error();
  t.g.game().frames(60);
  EXPECT_EQ(t.goblins_alive(), 0) << "nobody comes before the car is in the zone";
  t.g.editor().Rool(true);
  std::vector<double> when;
  int seen = 0;
  for (int i = 0; i < 60 * 40 && seen < 10; ++i) {
    t.g.game().frame();
    if (seen == 1) t.g.editor().Rool(false);  // inside: it stops and waits for them
    const int now = t.goblins_alive();
    if (now > seen) when.push_back(t.g.scene().time());
    seen = std::max(seen, now);
  }
  ASSERT_EQ(when.size(), 10u) << t.report()["world"].dump();
  for (size_t i = 1; i < when.size(); ++i) EXPECT_NEAR(when[i] - when[i - 1], 2.1, 0.05) << "goblin " << i + 1;
  t.g.game().frames(60 * 4);
  EXPECT_EQ(t.goblins_alive(), 10) << "never more than ten";

  // One of them, hit by a default bullet: the light death once, paid once, and replaced.
  ai* victim = nullptr;
  for (const auto& r : t.g.scene().roots())
    if (auto* g = r->get<ai>(); g && g->state != "dead" && g->energy == 1) victim = g;
  ASSERT_NE(victim, nullptr);
  const int money = t.report()["money"].get<int>();
  const int money_each = victim->money;
  const int killed = t.report()["world"]["killed"].value(std::string(victim->kind()), 0);
  victim->obj().send(msg::HitByShot, 1);
  victim->obj().send(msg::DeathFrozen);
  EXPECT_EQ(victim->state, "dead");
  const auto r = t.report();
  EXPECT_EQ(r["money"].get<int>(), money + money_each) << "paid once";
  EXPECT_EQ(r["world"]["killed"][std::string(victim->kind())].get<int>(), killed + 1);
  t.g.game().frames(60 * 3);
  EXPECT_EQ(t.goblins_alive(), 10) << "a replacement came";

  // Another, set on fire: it runs off and dies 5 s later, paid once.
  ai* torch = nullptr;
  for (const auto& r : t.g.scene().roots())
    if (auto* g = r->get<ai>(); g && g->state != "dead") torch = g;
  ASSERT_NE(torch, nullptr);
  const Vec3 lit_at = torch->obj().position();
  const int before_fire = t.report()["money"].get<int>();
  torch->obj().send(msg::SetOnFire);
  t.g.game().frames(60 * 4);
  EXPECT_EQ(torch->state, "runing");
  EXPECT_GT(glm::distance(torch->obj().position(), lit_at), 8) << "it ran";
  EXPECT_EQ(t.report()["money"].get<int>(), before_fire);
  t.g.game().frames(60 * 1 + 10);
  EXPECT_EQ(torch->state, "dead");
  EXPECT_EQ(t.report()["money"].get<int>(), before_fire + torch->money);
}

// The car with a gun on its roof, stopped in the north camp: the goblins that come at it are in
// its line of fire and fall to it, so the gun is worth building against them.
TEST(CampPlay, TheRoofGunOfTheCarShootsTheGoblinsThatComeAtIt) {
  AtCamp t;
  ASSERT_TRUE(scenarios::car_facing(t.g, "world/decor/camp_north", 12)) << t.g.error();
  ASSERT_TRUE(t.g.press_play()) << t.g.error();
  t.g.game().frames(60 * 40);
  const auto r = t.report();
  EXPECT_GT(r["weapons"]["shots"].get<int>(), 0) << r["world"].dump();
  const int killed = r["world"]["killed"].value("goblin", 0) + r["world"]["killed"].value("spear_man", 0) +
                     r["world"]["killed"].value("archer", 0);
  EXPECT_GT(killed, 0) << r["weapons"].dump();
  EXPECT_EQ(r["weapons"]["kills"].get<int>(), killed) << "the goblins it killed are the weapons' kills";
}

}  // namespace
