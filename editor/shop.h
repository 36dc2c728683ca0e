#pragma once
// The editor's money, unlocking and fuel, beside `constructor` on the main camera object: the
// balance and its display, unlocking catalogue entries with money or the silver set, the money
// offers, the offer, and the fuel tank with its clock. The rewarded advertisements and purchases
// are the rewarded-offer controller's (tag "billing"); the shop asks it by named messages and is
// paid by named messages, and works the same when it is absent.
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct menu_image;

struct shop : ComponentOf<shop>, EditorPart {
  GY_COMPONENT_NAME("shop")

  // ---- configured in the scene ----
  int fuel_remove_time = 2000;      // [ms] drained per second of driving
  int fuel_recovery_time = 600000;  // [ms] the full tank

  // ---- working state ----
  int gold = 0;
  int64_t fuel = 0;
  bool inf_fuel = false;
  bool need_timer = false;  // a drive control is held
  float temp_time = 0;
  int temp_cost = 0;
  int temp_bay_item_index = 0;
  std::string temp_load_mech_with_silver;
  std::string offer_cost_string;

  // Found at creation.
  ObjRef billing, gold_vis, bay_item_window, true_bay_silver_skin, no_silver_skin, no_money_window, shop_window,
      money_effect, ind_constructor, ind_controls, offer_window, offet_cost, has_not_ad, fuel_shop_window;

  static void handlers(Handlers<shop>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  // Binds to the editor and finds the windows; the editor calls it before its start-up.
  void bind(constructor& editor);

  // ---- money ----
  void UpdateMoney();
  void AddMoney(int amount);
  void TakeMoney(int amount);
  void add_stored_money(int64_t delta);

  // ---- unlocking ----
  // A locked catalogue entry was selected: ask for it.
  void ask_to_unlock(int index, const menu_image& entry);
  void TrueBayItem();
  void CanselTrueBayItem();
  void CanselNoMoney();
  // The balance does not suffice: the notice.
  void show_no_money();
  void OpenShop();
  void CloseShop();
  void TrueBayGold(const std::string& offer);
  void TrueGetFreeGold();
  void GetMoneyBack();
  // A loaded machine waits for the silver set.
  void wait_for_silver(const std::string& machine);
  void BayNoSilverOnLoad();
  void TrueBaySilverSkin();
  void CanselBaySilverSkin();
  void UnlockSilverSkin();
  void CanselNoSilverLoad();
  void OfferCost(const std::string& text);
  void TrueGetOffer();
  void CanselOffer();
  void GetOffer();
  void AdError();
  void CloseHasNotAd();

  // ---- fuel ----
  void GetFuel();
  void GetInfFuelTrue();
  void FuelGetInf();
  void FuelGetFree();
  void CloseFuelWindow();
  // The clock of the frame: refill outside play, drain while a drive control is held.
  void fuel_clock(float dt);
  void set_driving(bool held) { need_timer = held; }

 private:
  void ask_billing(std::string_view message, Arg arg = Arg());
  void store_fuel();
  void set_fuel_gauges();
  void unlock_entry(size_t index);
};

}  // namespace gy
