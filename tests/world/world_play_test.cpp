// The world in the real game on the shipped content: a machine with a gun drives up to a castle,
// whose gun bastion fires back until the machine's gun brings it down on the tenth hit; the
// reward is credited once and stored at once, kept back in the editor and spent there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/settings_keys.h"
#include "machine/messages.h"
#include "platform/core/scene.h"
#include "platform/physics/fixed_joint.h"
#include "platform/render/animator.h"
#include "platform/ui/text.h"
#include "platform/services/services.h"
#include "platform/storage/settings.h"
#include "scenarios/game_scenes.h"
#include "world/DamageHit.h"
#include "world/castle_destroyer.h"
#include "world/wood_house.h"
#include "editor/messages.h"

using namespace gy;

namespace {

nlohmann::json report(scenarios::HeadlessGame& g) { return nlohmann::json::parse(state_report(g.game())); }

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// The car's gun at a house and at a target: the house falls on the second hit and pays 10, the
// target pays 1 on the first and nothing after.
TEST(WorldPlay, AHouseTakesTwoHitsAndATargetPaysOnce) {
  struct Case { const char* path; int pays; int hits; };
  for (Case c : {Case{"world/decor/village_south/house_1", 10, 2}, Case{"world/decor/target", 1, 1}}) {
    SCOPED_TRACE(c.path);
    scenarios::HeadlessGame g(std::string("world-") + (c.pays == 10 ? "house" : "target"));
    ASSERT_TRUE(scenarios::car_facing(g, c.path, 6)) << g.error();
    ASSERT_TRUE(g.press_play()) << g.error();
    const int before = keys::get_int(g.game().services().settings(), keys::Money);
    g.game().frames(60 * 12);
    const auto r = report(g);
    const int coins = r["world"]["coins_taken"];
    EXPECT_EQ(keys::get_int(g.game().services().settings(), keys::Money) - before, c.pays + coins);
    EXPECT_EQ(r["world"][c.pays == 10 ? "houses_destroyed" : "targets_hit"], 1);
    EXPECT_GE(r["weapons"]["shots"].get<int>(), c.hits) << "the gun kept firing at it";
  }
}

// A flamethrower sets a house alight: it burns for 7 s and falls, paying 10 once.
TEST(WorldPlay, AHouseSetAlightBurnsDownAfterSevenSeconds) {
  scenarios::HeadlessGame g("world-burn");
  ASSERT_TRUE(scenarios::car_facing(g, "world/decor/village_south/house_1", 4.5f, "flamethrower")) << g.error();
  ASSERT_TRUE(g.press_play()) << g.error();
  Settings& st = g.game().services().settings();
  const int before = keys::get_int(st, keys::Money);
  SceneObject* house = g.scene().find("world/decor/village_south/house_1");
  ASSERT_NE(house, nullptr);
  auto* h = house->get<wood_house>();
  int frames = 0;
  while (!h->burning() && frames < 60 * 5) g.game().frames(1), ++frames;
  ASSERT_TRUE(h->burning()) << "the flame never reached the house";
  ObjRef burning(house);
  g.game().frames(60 * 6);
  EXPECT_TRUE(burning) << "still burning after 6 s";
  g.game().frames(60 * 1 + 30);
  EXPECT_FALSE(burning) << "burnt down after 7 s";
  const auto r = report(g);
  EXPECT_EQ(r["world"]["houses_destroyed"], 1);
  EXPECT_EQ(keys::get_int(st, keys::Money) - before, 10 + r["world"]["coins_taken"].get<int>());
}

// A hard crash beside a fence knocks its boards loose from their posts; a fence far away keeps
// its boards.
TEST(WorldPlay, AHardCrashBesideAFenceKnocksBoardsLoose) {
  scenarios::HeadlessGame g("world-fence");
  const std::string fence = "world/decor/village_east/fence_0";
  ASSERT_TRUE(scenarios::car_facing(g, fence, 2.0f)) << g.error();
  g.root().set_position(g.root().position() + Vec3(0, 22, 0));  // it will land at about 20 units/s
  g.game().frames(10);  // the editor's kinematic root carries no speed of its move into play
  ASSERT_TRUE(g.press_play()) << g.error();
  g.root().broadcast(msg::Immortality, true);  // hurting collisions on, as the settings switch does
  g.game().frames(60 * 4);
  int loose = 0;  // boards of this fence
  for (const auto& b : g.scene().find(fence)->children()) {
    auto* d = b->get<DamageHit>();
    if (!d) continue;
    loose += d->allready_dam ? 1 : 0;
    EXPECT_EQ(d->allready_dam, b->get<FixedJoint>() == nullptr) << "a loose board has no joint, a held one has";
  }
  EXPECT_GT(loose, 0) << "the crash knocked boards loose";
  // Another village's fence, far from the crash, keeps all its boards.
  for (const auto& b : g.scene().find("world/decor/village_south/fence_0")->children()) {
    auto* d = b->get<DamageHit>();
    EXPECT_TRUE(!d || !d->allready_dam) << b->name;
  }
}

TEST(WorldPlay, ACastleFightsBackFallsOnTheTenthHitAndItsRewardIsKept) {
  scenarios::HeadlessGame g("world-castle");
  ASSERT_TRUE(scenarios::car_at_castle(g, 9)) << g.error();
  // The cheapest locked block, and a balance 5 short of its price: the castle's reward pays it.
  constructor& ed = g.editor();
  int pick = -1;
  for (size_t i = 0; i < ed.objs.size(); ++i)
    if (auto* m = ed.objs[i] ? ed.objs[i]->get<menu_image>() : nullptr; m && !m->bayed && !m->silver && m->cost >= 5)
      if (pick < 0 || m->cost < ed.objs[pick]->get<menu_image>()->cost) pick = static_cast<int>(i);
  ASSERT_GE(pick, 0);
  const int cost = ed.objs[pick]->get<menu_image>()->cost;
  Settings& st = g.game().services().settings();
  keys::set_int(st, keys::Money, cost - 5);

  ASSERT_TRUE(g.press_play()) << g.error();
  SceneObject* bastion = g.scene().find("world/decor/castle_east/bastion_l");
  ASSERT_NE(bastion, nullptr);
  castle_destroyer* part = bastion->get<castle_destroyer>();
  int last_energy = part->energy, frames = 0;
  // Hit by hit: standing with energy left, bursting on the tenth.
  while (g.scene().find("world/decor/castle_east/bastion_l") && frames < 60 * 60) {
    g.game().frames(1);
    ++frames;
    if (g.scene().find("world/decor/castle_east/bastion_l") && part->energy != last_energy) {
      EXPECT_EQ(part->energy, last_energy - 1) << "one default bullet takes one";
      EXPECT_GT(part->energy, 0);
      last_energy = part->energy;
    }
  }
  ASSERT_EQ(g.scene().find("world/decor/castle_east/bastion_l"), nullptr) << "still standing after a minute";
  EXPECT_EQ(last_energy, 1) << "it fell on the tenth hit";
  const auto r = report(g);
  EXPECT_EQ(r["world"]["castles_destroyed"], 1);
  EXPECT_EQ(r["weapons"]["hits"], 10);
  bool fought_back = false;
  for (const auto& c : r["world"]["cannons"]) fought_back = fought_back || (c["name"] == "bastion_r" && c["shots"] > 0);
  EXPECT_TRUE(fought_back) << "the other bastion fires at the machine meanwhile";
  const int earned = r["world"]["money_earned"];
  EXPECT_GE(earned, 5);

  // Stored at once: another reader of the settings file sees the balance now.
  {
    Settings other(g.data() / "settings.sqlite");
    EXPECT_EQ(keys::get_int(other, keys::Money), cost - 5 + earned);
  }
  // The counter on the controls panel shows the gain counting up, one unit a second.
  SceneObject* counter = g.scene().find_with_tag(tag::Interface)->find("controls/money");
  ASSERT_NE(counter, nullptr);
  g.game().frames(70);
  EXPECT_EQ(counter->get<Animator>()->state(), "shown");
  EXPECT_GT(counter->local_scale().x, 0.9f);
  EXPECT_NE(counter->find("Text")->get<ui::Text>()->text, "");

  std::ifstream log(g.data() / "analytics.log");
  std::stringstream events;
  events << log.rdbuf();
  EXPECT_EQ(count_of(events.str(), "CastelDestroyed:bastion_l"), 1);

  // The pieces lie about; more play adds nothing for the fallen bastion (coins the car rolls
  // over meanwhile pay their own).
  g.game().frames(120);
  const auto later = report(g)["world"];
  EXPECT_EQ(later["money_earned"].get<int>() - earned, later["coins_taken"].get<int>() - r["world"]["coins_taken"].get<int>());

  // Back in the editor the money is still there and buys the block.
  const int balance = keys::get_int(st, keys::Money);
  g.scene().find_with_tag(tag::MainCamera)->send(msg::BackToEditor);
  g.game().frames(30);
  constructor* back = g.scene().find_component<constructor>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->state, "constructor");
  EXPECT_EQ(keys::get_int(g.game().services().settings(), keys::Money), balance);
  SceneObject* cam = g.scene().find_with_tag(tag::MainCamera);
  cam->send(msg::SelectBlock, pick);
  cam->send(msg::ConfirmUnlock);
  EXPECT_EQ(keys::get_int(g.game().services().settings(), keys::Money), balance - cost);
  EXPECT_EQ(g.game().services().settings().get_int(back->objs[pick]->name), 1) << "unlocked for good";
}
