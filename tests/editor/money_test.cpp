// Money, unlocking and fuel.
#include <gtest/gtest.h>

#include "model/catalogue/packed_date.h"
#include "play_fixture.h"
#include "recorder.h"
#include "editor/messages.h"

using namespace gy;
using namespace gy::test;

// The tests drive the editor by messages to the camera object or by running frames, then compare
// the stored settings, the editor's state and the interface. A balance is held twice, in the
// settings and in the editor's cache, and much of what is checked is which copy counts. The fuel
// test stores its settings before start, because the refill for absence is worked out there.
TEST(EditorMoney, UnlockWithExactMoneyThenTooLittle) {
  PlayFixture f("unlock");
  auto* analit = f.scene.create("analytics");
  analit->tag = "analit";
  auto* events = analit->add<Recorder>();
  f.start();
  SceneObject* lock = f.editor->all_buttons[kMotor]->find("lock");
  ASSERT_TRUE(lock->active_self());

  keys::set_int(f.settings(), keys::Money, 55);  // exactly the motor's price
  // Brings the cached balance up to the 55 just stored. The second purchase below leaves this
  // message out and is refused.
  f.cam->send(msg::ShowMoney);
  // Selecting a locked block only opens the question; the money goes on ConfirmUnlock.
  f.cam->send(msg::SelectBlock, int(kMotor));
  EXPECT_EQ(f.editor->state, "true_bai_item");
  EXPECT_TRUE(f.shown("constructor/true_bay_element"));
  f.cam->send(msg::ConfirmUnlock);
  EXPECT_EQ(f.editor->state, "constructor");
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), 0);
  EXPECT_EQ(get_text(f.gui->find("constructor/money/Text")), "0");
  EXPECT_EQ(f.settings().get_int("motor"), 1);
  EXPECT_FALSE(lock->active_self());
  EXPECT_EQ(f.editor->obj.get(), f.catalogue[kMotor].get()) << "the unlocked block is selected";
  EXPECT_EQ(events->got.back().second.as_string(), "GetIt:motor");

  // The cached balance decides: a stored balance raised behind its back does not help.
  f.catalogue[kMotor]->get<menu_image>()->bayed = false;  // lock it again
  // The unlock is recorded in the block's flag and under its name in the settings, so both are
  // cleared.
  f.settings().erase("motor");
  keys::set_int(f.settings(), keys::Money, 1000);
  // The cache still holds 55 - 55 = 0, so the 1000 in the settings goes unseen.
  f.cam->send(msg::SelectBlock, int(kMotor));
  f.cam->send(msg::ConfirmUnlock);
  EXPECT_EQ(f.editor->state, "no_money");
  EXPECT_TRUE(f.shown("constructor/no_money"));
  // A refusal must not write the cached 0 over the stored balance.
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), 1000);
  EXPECT_EQ(events->got.back().second.as_string(), "NoMoneyFor:motor");
  f.cam->send(msg::OpenShop);
  EXPECT_EQ(f.editor->state, "shop");
  f.cam->send(msg::CloseShop);
  EXPECT_EQ(f.editor->state, "constructor");

  // A silver entry asks for the silver set; the reward unlocks it for good.
  f.cam->send(msg::SelectBlock, int(kPlate));
  EXPECT_EQ(f.editor->state, "true_bay_silver_skin");
  f.cam->send(msg::BuySilver);
  f.cam->send(msg::UnlockSilver);
  EXPECT_EQ(f.settings().get_int("plate"), 1);
  EXPECT_FALSE(f.editor->all_buttons[kPlate]->find("lock")->active_self());
}

// TakeMoney adds to the balance in whatever state the editor is, while AddMoney counts only in the
// state "game": start + 0 + 100 + 30 gives start + 130.
TEST(EditorMoney, EarnedOnlyInPlayRewardsAlways) {
  PlayFixture f("earn");
  f.start();
  const int start = keys::get_int(f.settings(), keys::Money);
  f.cam->send(msg::AddMoney, 30);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), start) << "nothing is earned in the editor";
  f.cam->send(msg::TakeMoney, 100);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), start + 100);
  f.editor->state = "game";
  f.cam->send(msg::AddMoney, 30);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), start + 130);
  EXPECT_EQ(f.editor->shop_part()->gold, start + 130);
  // The balance saturates instead of wrapping round.
  keys::set_int(f.settings(), keys::Money, 2147483600);
  // 2147483600 + 1000 would be 953 above the largest 32-bit int.
  f.cam->send(msg::TakeMoney, 1000);
  EXPECT_EQ(keys::get_int(f.settings(), keys::Money), 2147483647);
}

namespace {

// A later start with stored fuel, the given time ago.
struct FuelStart {
  const char* what;
  int64_t stored;            // [ms]
  // How far the clock moves on after the fuel time is stored; negative sets it back.
  std::chrono::seconds ago;
  int inf_fuel;
  int64_t expected;          // [ms] at start
};

}  // namespace

TEST(EditorFuel, RefillAfterAbsenceThenByTheClockAndDrainWhileDriving) {
  // Absence refills one ms per ms: 1000 + 60 * 1000 = 61000. A day would add 86400000, so the
  // tank's limit of 600000 decides.
  const FuelStart cases[] = {
      {"a minute away refills a minute", 1000, std::chrono::seconds(60), 0, 61000},
      {"a day away fills the tank and no more", 1000, std::chrono::hours(24), 0, 600000},
      {"endless fuel is always full", 0, std::chrono::seconds(0), 1, 600000},
      {"a clock set back takes nothing", 5000, std::chrono::seconds(-3600), 0, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f("fuel");
    f.settings().set_int("delete", 1);
    f.settings().set_int("first_load", 1);
    keys::set_int(f.settings(), keys::InfFuel, c.inf_fuel);
    keys::set_text(f.settings(), keys::Fuel, std::to_string(c.stored));
    // Stored before the clock is shifted, so that the shift looks like time away.
    keys::set_text(f.settings(), keys::FuelTime, packed_text(pack_local(f.services->now())));
    f.services->shift_clock(c.ago);
    f.start(false);
    EXPECT_NEAR(static_cast<double>(f.editor->shop_part()->fuel), static_cast<double>(c.expected), 600);
  }

  PlayFixture f("fuel-clock");
  f.settings().set_int("delete", 1);
  f.settings().set_int("first_load", 1);
  keys::set_int(f.settings(), keys::InfFuel, 0);
  keys::set_text(f.settings(), keys::Fuel, "100000");
  keys::set_text(f.settings(), keys::FuelTime, packed_text(pack_local(f.services->now())));
  f.start(false);
  const int64_t at_start = f.editor->shop_part()->fuel;
  // A second in the editor adds a second of fuel, stored with its time.
  f.frames(61);
  // At 60 frames a second, 61 frames complete one whole second, and fuel moves in whole steps of
  // 1000.
  EXPECT_EQ(f.editor->shop_part()->fuel, at_start + 1000);
  EXPECT_EQ(keys::get_text(f.settings(), keys::Fuel), std::to_string(at_start + 1000));
  // The time must move along with the fuel, or the next start would refill the same second again.
  const auto stored_time = parse_packed(keys::get_text(f.settings(), keys::FuelTime));
  ASSERT_TRUE(stored_time.has_value());
  EXPECT_EQ(unpack(*stored_time).kind, DateKind::Local);
  EXPECT_NEAR(std::chrono::duration<double>(unpack_moment(*stored_time) - f.services->now()).count(), 0, 5);
  const float gauge = fill_of(f.gui->find("constructor/fuel/ind"));
  EXPECT_NEAR(gauge, static_cast<float>(at_start + 1000) / 600000.0f, 0.01f);
  // Holding the forward control drains fuel_remove_time a second.
  f.frames(30);
  // Drops the part of a second gathered by the extra frames, so the next 61 frames hold exactly
  // one step.
  f.editor->shop_part()->temp_time = 0;
  const int64_t before = f.editor->shop_part()->fuel;
  f.cam->send(msg::DriveForward, true);
  f.frames(61);
  EXPECT_EQ(f.editor->shop_part()->fuel, before - 2000);
  f.cam->send(msg::DriveForward, false);
  // The flag falls on release itself, with no frame run in between.
  EXPECT_FALSE(f.editor->shop_part()->need_timer);
}
