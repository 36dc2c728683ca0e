// Money, unlocking catalogue entries, the silver set, the offer, and fuel. The rewarded
// advertisements are the rewarded-offer controller's (tag "billing"); the editor asks it by named
// messages and is paid by named messages, and works the same when it is absent.
#include <limits>

#include "editor/constructor.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/packed_date.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

namespace {

// Clamps instead of wrapping: 2147483647 + 100, summed in 64 bits, comes back as 2147483647 and
// not as a negative balance.
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Signed overflow is undefined in C++, so the limit is tested before the addition. For positive b
// the value max - b cannot itself overflow, nor can min - b for negative b.
int64_t saturating_add(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

// The entries of the offer reward, by catalogue index.
constexpr size_t kOfferEntries[] = {1, 3, 5, 9};

}  // namespace

void constructor::analytics(const std::string& category, const std::string& event) {
  if (!analit) return;
  analit->send("SetCat", category);
  analit->send("SendEvent", event);
}

// ---- money ----

void constructor::add_stored_money(int64_t delta) {
  // Changes the stored balance and leaves gold and its label as they were; callers follow with
  // UpdateMoney. The sum is made in 64 bits so that saturate sees the true result.
  Settings& st = services().settings();
  keys::set_int(st, keys::Money, saturate(int64_t{keys::get_int(st, keys::Money)} + delta));
}

// gold is a copy of the stored balance, and the price checks in TrueBayItem and BaySendApparat
// read this copy. It must be refreshed after each change to the setting.
void constructor::UpdateMoney() {
  gold = keys::get_int(services().settings(), keys::Money);
  if (gold_vis) set_text(gold_vis.get(), std::to_string(gold));
}

void constructor::AddMoney(int amount) {
  if (state != "game") return;
  if (money_effect) money_effect->send("AddMoney", amount);
  add_stored_money(amount);
  UpdateMoney();
}

// The amount is added with its sign, so a positive value raises the balance. Unlike AddMoney it
// does not depend on the state.
void constructor::TakeMoney(int amount) {
  add_stored_money(amount);
  UpdateMoney();
}

// ---- unlocking with money ----

void constructor::unlock_entry(size_t index) {
  // An index past the end or an empty slot is ignored, which lets GetOffer pass fixed indices
  // without checking the catalogue's size.
  if (index >= objs.size() || !objs[index]) return;
  SceneObject* entry = objs[index].get();
  if (auto* mi = entry->get<menu_image>()) mi->bayed = true;
  if (index < all_buttons.size() && all_buttons[index])
    if (SceneObject* lock = all_buttons[index]->find("lock")) lock->set_active(false);
  // The unlock is stored under the entry's object name and not its index, so renaming an entry
  // separates it from what the player has already unlocked.
  services().settings().set_int(entry->name, 1);
}

// Buys the entry in temp_bay_item_index for temp_cost. Both fields and the "true_bai_item" state
// must be set before the call; each way of closing the window zeroes the two fields.
void constructor::TrueBayItem() {
  if (state != "true_bai_item") return;
  const int index = temp_bay_item_index;
  if (index < 0 || static_cast<size_t>(index) >= objs.size() || !objs[static_cast<size_t>(index)]) return;
  const std::string name = objs[static_cast<size_t>(index)]->name;
  analytics("Items", "TryeGet:" + name);
  // The balance as last shown decides.
  if (gold < temp_cost) {
    analytics("Items", "NoMoneyFor:" + name);
    hide(bay_item_window);
    temp_cost = 0;
    temp_bay_item_index = 0;
    state = "no_money";
    show(no_money_window);
    return;
  }
  analytics("Items", "GetIt:" + name);
  const int cost = temp_cost;
  unlock_entry(static_cast<size_t>(index));
  add_stored_money(-int64_t{cost});
  UpdateMoney();
  // This zeroes temp_bay_item_index and puts the state back to "constructor", so the selection
  // below uses the local copy of the index.
  CanselTrueBayItem();
  Changeobj(index);
}

void constructor::CanselTrueBayItem() {
  if (state != "true_bai_item") return;
  hide(bay_item_window);
  temp_cost = 0;
  temp_bay_item_index = 0;
  state = "constructor";
}

void constructor::CanselNoMoney() {
  if (state != "no_money") return;
  state = "constructor";
  hide(no_money_window);
}

// ---- money offers ----

void constructor::OpenShop() {
  // The shop also opens from the no-money window, which is hidden here; CloseShop then leads to
  // the editor and not back to that window.
  if (state != "constructor" && state != "no_money") return;
  analytics("money", "OpenShop");
  hide(no_money_window);
  state = "shop";
  show(shop_window);
}

void constructor::CloseShop() {
  if (state != "shop") return;
  hide(shop_window);
  state = "constructor";
}

void constructor::TrueBayGold(const std::string& offer) {
  if (billing) billing->send("TrueBay", offer);
}
void constructor::TrueGetFreeGold() {
  if (billing) billing->send("GetFreeMoney");
}
void constructor::GetMoneyBack() {
  if (billing) billing->send("TrueGetMoneyBack");
}

// ---- the silver set ----

void constructor::BayNoSilverOnLoad() {
  hide(no_silver_skin);
  state = "true_bay_silver_skin";
  show(true_bay_silver_skin);
}

void constructor::TrueBaySilverSkin() {
  if (billing) billing->send("BaySilver");
  state = "constructor";
  hide(true_bay_silver_skin);
}

void constructor::CanselBaySilverSkin() {
  state = "constructor";
  hide(true_bay_silver_skin);
}

// Unlocks the entries whose menu_image is marked silver, then starts loading the machine whose
// name was kept in temp_load_mech_with_silver. An empty name means no load is waiting.
void constructor::UnlockSilverSkin() {
  for (size_t i = 0; i < objs.size(); ++i)
    if (objs[i])
      if (auto* mi = objs[i]->get<menu_image>(); mi && mi->silver) unlock_entry(i);
  if (!temp_load_mech_with_silver.empty()) start_routine(Loading(temp_load_mech_with_silver));
}

void constructor::CanselNoSilverLoad() {
  // Forgetting the name keeps a later UnlockSilverSkin from loading a machine the player has given
  // up on.
  temp_load_mech_with_silver.clear();
  hide(no_silver_skin);
  state = "constructor";
}

// ---- the offer ----

void constructor::OfferCost(const std::string& text) {
  // The text is kept even when there is no label yet to show it.
  offer_cost_string = text;
  if (offet_cost) set_text(offet_cost.get(), text);
}

void constructor::TrueGetOffer() {
  if (billing) billing->send("TrueBay", std::string("offer"));
}

void constructor::CanselOffer() {
  hide(offer_window);
  state = "constructor";
}

void constructor::GetOffer() {
  for (size_t i : kOfferEntries) unlock_entry(i);
  keys::set_int(services().settings(), keys::Offer, 100);
  CanselOffer();
}

void constructor::AdError() { show(has_not_ad); }

// ---- fuel ----

void constructor::GetFuel() {
  // Rebuilds the fuel from the two values store_fuel wrote. Fuel counts in milliseconds of refill:
  // 5000 stored and 3 seconds away give 8000, capped at fuel_recovery_time.
  Settings& st = services().settings();
  if (keys::get_int(st, keys::InfFuel) == 1) inf_fuel = true;
  const auto now = services().now();
  // With no stored fuel, or text that does not parse, the tank starts full.
  int64_t f = fuel_recovery_time;
  if (keys::has(st, keys::Fuel))
    if (auto v = parse_packed(keys::get_text(st, keys::Fuel))) f = *v;
  // The present time takes the same trip through the packed form as the stored time, so the two
  // are compared on equal terms.
  const int64_t now_ticks = unpack(pack_local(now)).ticks;
  // With no readable stored time both moments are equal and nothing is refilled.
  int64_t then_ticks = now_ticks;
  if (keys::has(st, keys::FuelTime))
    if (auto v = parse_packed(keys::get_text(st, keys::FuelTime))) then_ticks = unpack(*v).ticks;
  // A clock set back refills nothing rather than taking fuel away.
  const int64_t elapsed = std::max<int64_t>(0, now_ticks / kTicksPerMillisecond - then_ticks / kTicksPerMillisecond);
  fuel = saturating_add(f, elapsed);
  if (fuel > fuel_recovery_time || inf_fuel) fuel = fuel_recovery_time;
}

// Amount and time are written together because GetFuel adds the time since the stamp to the
// amount. A new amount beside an old stamp would count the same seconds twice.
void constructor::store_fuel() {
  Settings& st = services().settings();
  keys::set_text(st, keys::Fuel, std::to_string(fuel));
  keys::set_text(st, keys::FuelTime, packed_text(pack_local(services().now())));
}

void constructor::set_fuel_gauges() {
  // A recovery time of zero or less shows a full gauge instead of dividing by zero.
  const float f = fuel_recovery_time > 0 ? static_cast<float>(fuel) / static_cast<float>(fuel_recovery_time) : 1.0f;
  set_fill(ind_constructor.get(), f);
  set_fill(ind_controls.get(), f);
}

// Refill and drain share temp_time, and need_timer keeps them from running in the same frame. Each
// step needs a full second to gather: at dt 0.25 the fourth frame changes the fuel. What exceeds
// the second is dropped.
void constructor::fuel_clock(float dt) {
  // Refill while nothing drives, outside play.
  if (fuel < fuel_recovery_time && !need_timer && state != "game") {
    temp_time += dt;
    if (temp_time >= 1) {
      temp_time = 0;
      // One second of waiting gives 1000 units, the same rate at which GetFuel credits time away.
      fuel = saturating_add(fuel, 1000);
      store_fuel();
    }
    set_fuel_gauges();
  }
  // Drain while a drive control is held.
  if (need_timer && !inf_fuel && fuel > 0) {
    temp_time += dt;
    if (temp_time >= 1) {
      temp_time = 0;
      fuel = saturating_add(fuel, -int64_t{fuel_remove_time});
      store_fuel();
    }
  }
}

void constructor::GetInfFuelTrue() {
  hide(fuel_shop_window);
  inf_fuel = true;
  // The stored 1 is what GetFuel looks for at its start, so the purchase outlasts this run. In
  // this one, inf_fuel already stops the drain in fuel_clock.
  keys::set_int(services().settings(), keys::InfFuel, 1);
  fuel = saturating_add(fuel, fuel_recovery_time);
  set_fuel_gauges();
}

void constructor::FuelGetInf() {
  if (billing) billing->send("TrueBay", std::string("fuel"));
}
void constructor::FuelGetFree() {
  if (billing) billing->send("TrueGetFreeFuel");
}
void constructor::CloseFuelWindow() { hide(fuel_shop_window); }

// ---- drive controls, forwarded from the root ----

namespace {
void forward_control(const ObjRef& root, const char* message, bool on) {
  if (root) root->broadcast(message, on);
}
}  // namespace

void constructor::Rool(bool on) {
  // need_timer is what fuel_clock reads to choose between refill and drain. Turning, raising,
  // lowering and firing leave it alone and so cost no fuel.
  need_timer = on;
  forward_control(root_obj, "go", on);
}
void constructor::RoolBack(bool on) {
  need_timer = on;
  forward_control(root_obj, "go_back", on);
}
void constructor::TurnLeft(bool on) { forward_control(root_obj, "turnleft", on); }
void constructor::TurnRight(bool on) { forward_control(root_obj, "turnright", on); }
void constructor::FunUp(bool on) { forward_control(root_obj, "fun_up", on); }
void constructor::FunDowm(bool on) { forward_control(root_obj, "fun_down", on); }
void constructor::TFire(bool on) { forward_control(root_obj, "fire", on); }
void constructor::FireEnd(bool on) { forward_control(root_obj, "fireEnd", on); }

}  // namespace gy
