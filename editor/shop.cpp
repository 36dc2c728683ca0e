/*
 * Runs the editor's money, unlocking and fuel as short dialogs: one message opens a window and
 * moves the editor state, and another confirms or cancels and leads back to Building. The settings
 * hold the lasting balance, unlock marks and fuel, while gold and fuel here are working copies
 * that have to be reloaded or stored after a change. Between a question and its answer the pending
 * entry, its price or the waiting machine sits in the temp fields. bind has to run before messages
 * are handled, because the settings and windows are reached through what it sets. Purchases are
 * only requested here; their goods come through separate messages.
 */
#include "editor/shop.h"

#include <algorithm>
#include <limits>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/packed_date.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

namespace {

// Clamps instead of wrapping: a balance of 2147483000 plus 5000 is stored as 2147483647, not as a
// negative number.
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The limits are tested before adding because signed overflow is undefined in C++; for a positive
// b the sum fits exactly when a is at most max - b.
int64_t saturating_add(int64_t a, int64_t b) {
  if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
  if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
  return a + b;
}

// The entries of the offer reward, by catalogue index.
constexpr size_t kOfferEntries[] = {1, 3, 5, 9};

}  // namespace

namespace es = editor_state;

void shop::handlers(Handlers<shop>& h) {
  h.on(msg::ShowMoney, &shop::UpdateMoney);
  h.on(msg::AddMoney, &shop::AddMoney);
  h.on(msg::TakeMoney, &shop::TakeMoney);
  h.on(msg::ConfirmUnlock, &shop::TrueBayItem);
  h.on(msg::CancelUnlock, &shop::CanselTrueBayItem);
  h.on(msg::CloseNoMoney, &shop::CanselNoMoney);
  h.on(msg::OpenShop, &shop::OpenShop);
  h.on(msg::CloseShop, &shop::CloseShop);
  h.on(msg::BuyMoney, &shop::TrueBayGold);
  h.on(msg::FreeMoney, &shop::TrueGetFreeGold);
  h.on(msg::MoneyBack, &shop::GetMoneyBack);
  h.on(msg::OfferSilverForLoad, &shop::BayNoSilverOnLoad);
  h.on(msg::BuySilver, &shop::TrueBaySilverSkin);
  h.on(msg::CancelSilver, &shop::CanselBaySilverSkin);
  h.on(msg::UnlockSilver, &shop::UnlockSilverSkin);
  h.on(msg::CancelSilverLoad, &shop::CanselNoSilverLoad);
  h.on(msg::OfferPrice, &shop::OfferCost);
  h.on(msg::BuyOffer, &shop::TrueGetOffer);
  h.on(msg::CancelOffer, &shop::CanselOffer);
  h.on(msg::GrantOffer, &shop::GetOffer);
  h.on(msg::GrantEndlessFuel, &shop::GetInfFuelTrue);
  h.on(msg::BuyEndlessFuel, &shop::FuelGetInf);
  h.on(msg::FreeFuel, &shop::FuelGetFree);
  h.on(msg::CloseFuelShop, &shop::CloseFuelWindow);
  h.on(msg::AdFailed, &shop::AdError);
  h.on(msg::CloseNoAdNotice, &shop::CloseHasNotAd);
}

// The names tie these values to the scene's configuration, so renaming one here cuts it off from
// the scenes that set it.
void shop::fields(FieldVisitor& f) {
  f("fuel_remove_time", fuel_remove_time);
  f("fuel_recovery_time", fuel_recovery_time);
}

void shop::on_create() { join_editor(*this); }

// Lookups that find nothing leave an empty reference, so a scene without one of these windows
// still works: show and hide skip it, and the other uses test it first.
void shop::bind(constructor& editor) {
  editor_ = &editor;
  billing = scene().find_with_tag(tag::Purchases);
  SceneObject* gui = editor.root_gui.get();
  auto at = [&](std::string_view path) { return find_below(gui, path); };
  gold_vis = at(ui_path::MoneyText);
  bay_item_window = at(ui_path::UnlockQuestion);
  true_bay_silver_skin = at(ui_path::SilverOffer);
  no_silver_skin = at(ui_path::SilverNeeded);
  no_money_window = at(ui_path::NoMoney);
  shop_window = at(ui_path::Shop);
  money_effect = at(ui_path::EarnedMoney);
  ind_constructor = at(ui_path::EditorFuelGauge);
  ind_controls = at(ui_path::PlayFuelGauge);
  offer_window = at(ui_path::Offer);
  offet_cost = at(ui_path::OfferPrice);
  has_not_ad = at(ui_path::NoAdNotice);
  fuel_shop_window = at(ui_path::FuelShop);
}

// ---- money ----

void shop::add_stored_money(int64_t delta) {
  // The sum is formed in 64 bits and clamped before it is stored as an int. This changes the
  // settings only; callers follow it with UpdateMoney so that gold and the label catch up.
  Settings& st = ed().services().settings();
  keys::set_int(st, keys::Money, saturate(int64_t{keys::get_int(st, keys::Money)} + delta));
}

// Reloads gold from the settings before showing it. TrueBayItem compares prices with this copy, so
// the number on screen and the number that decides are the same.
void shop::UpdateMoney() {
  gold = keys::get_int(ed().services().settings(), keys::Money);
  if (gold_vis) set_text(gold_vis.get(), std::to_string(gold));
}

// Money is earned only in the Play state; in other states the message changes nothing, not even
// the effect.
void shop::AddMoney(int amount) {
  if (ed().state != es::Play) return;
  if (money_effect) money_effect->send(msg::AddMoney, amount);
  add_stored_money(amount);
  UpdateMoney();
}

void shop::TakeMoney(int amount) {
  add_stored_money(amount);
  UpdateMoney();
}

// ---- unlocking with money ----

void shop::unlock_entry(size_t index) {
  // An unlock is marked in three places: the flag on the catalogue entry, the lock picture on its
  // button, and a setting under the entry's name that outlasts the session. objs and all_buttons
  // share one index. A missing entry is skipped, and a missing button only leaves out the lock
  // picture.
  const auto& objs = ed().objs;
  const auto& buttons = ed().all_buttons;
  if (index >= objs.size() || !objs[index]) return;
  SceneObject* entry = objs[index].get();
  if (auto* mi = entry->get<menu_image>()) mi->bayed = true;
  if (index < buttons.size() && buttons[index])
    if (SceneObject* lock = buttons[index]->find(ui_part::Lock)) lock->set_active(false);
  ed().services().settings().set_int(entry->name, 1);
}

// Silver entries are not sold singly, so they lead to the offer for the whole set. For the others
// the index and price are kept until TrueBayItem or CanselTrueBayItem answers the question.
void shop::ask_to_unlock(int index, const menu_image& entry) {
  if (entry.silver) {
    show(true_bay_silver_skin);
    ed().enter(msg::SelectBlock, es::SilverOffer);
  } else {
    temp_bay_item_index = index;
    temp_cost = entry.cost;
    // The question names the block and its price.
    if (bay_item_window)
      if (SceneObject* m = bay_item_window->find(ui_part::QuestionMessage))
        set_text(m, ed().unit_name(entry.my_id) + ": " + std::to_string(entry.cost) + " $");
    show(bay_item_window);
    ed().enter(msg::SelectBlock, es::UnlockQuestion);
  }
}

// Completes the question opened by ask_to_unlock. A price equal to the balance is enough: with 500
// in gold an entry at 500 is bought, while one at 501 leads to the no-money window and costs
// nothing.
void shop::TrueBayItem() {
  if (!ed().accepts(msg::ConfirmUnlock)) return;
  const auto& objs = ed().objs;
  const int index = temp_bay_item_index;
  if (index < 0 || static_cast<size_t>(index) >= objs.size() || !objs[static_cast<size_t>(index)]) return;
  const std::string name = objs[static_cast<size_t>(index)]->name;
  ed().analytics("Items", "TryeGet:" + name);
  // The balance as last shown decides.
  if (gold < temp_cost) {
    ed().analytics("Items", "NoMoneyFor:" + name);
    hide(bay_item_window);
    temp_cost = 0;
    temp_bay_item_index = 0;
    ed().enter(msg::ConfirmUnlock, es::NoMoney);
    show(no_money_window);
    return;
  }
  ed().analytics("Items", "GetIt:" + name);
  // The price and index are held in locals because the temp fields are cleared before the purchase
  // is finished with them; Changeobj below still needs the index.
  const int cost = temp_cost;
  unlock_entry(static_cast<size_t>(index));
  // The price is widened before it is negated, so the negation cannot overflow an int.
  add_stored_money(-int64_t{cost});
  UpdateMoney();
  hide(bay_item_window);
  temp_cost = 0;
  temp_bay_item_index = 0;
  ed().enter(msg::ConfirmUnlock, es::Building);
  ed().Changeobj(index);
}

// Clears the pending entry as well as the window, so a refused question leaves no price or index
// behind.
void shop::CanselTrueBayItem() {
  if (!ed().accepts(msg::CancelUnlock)) return;
  hide(bay_item_window);
  temp_cost = 0;
  temp_bay_item_index = 0;
  ed().enter(msg::CancelUnlock, es::Building);
}

void shop::CanselNoMoney() {
  if (!ed().accepts(msg::CloseNoMoney)) return;
  ed().enter(msg::CloseNoMoney, es::Building);
  hide(no_money_window);
}

// Shows the notice without touching the editor state, unlike the branch in TrueBayItem that enters
// NoMoney.
void shop::show_no_money() { show(no_money_window); }

// ---- money offers ----

void shop::OpenShop() {
  if (!ed().accepts(msg::OpenShop)) return;
  // Logged after the state check, so a refused request is not counted as an opened shop.
  ed().analytics("money", "OpenShop");
  hide(no_money_window);
  ed().enter(msg::OpenShop, es::Shop);
  show(shop_window);
}

void shop::CloseShop() {
  if (!ed().accepts(msg::CloseShop)) return;
  hide(shop_window);
  ed().enter(msg::CloseShop, es::Building);
}

// Without the rewarded-offer controller no offer can be shown: the player is told so, as when
// the controller has no advertisement.
void shop::ask_billing(std::string_view message, Arg arg) {
  if (billing)
    billing->send(message, std::move(arg));
  else
    AdError();
}

void shop::TrueBayGold(const std::string& offer) { ask_billing(msg::purchases::Buy, offer); }
void shop::TrueGetFreeGold() { ask_billing(msg::purchases::FreeMoney); }
void shop::GetMoneyBack() { ask_billing(msg::purchases::MoneyBack); }

// ---- the silver set ----

void shop::wait_for_silver(const std::string& machine) {
  // The name is remembered so that UnlockSilverSkin can resume the load once the set is granted;
  // CanselNoSilverLoad forgets it.
  show(no_silver_skin);
  temp_load_mech_with_silver = machine;
}

// Swaps the notice for the purchase offer. The waiting machine's name is kept, because the load
// still depends on the answer.
void shop::BayNoSilverOnLoad() {
  hide(no_silver_skin);
  ed().enter(msg::OfferSilverForLoad, es::SilverOffer);
  show(true_bay_silver_skin);
}

// Sends the request and returns to Building without waiting for a result. The entries stay locked
// until UnlockSilver arrives.
void shop::TrueBaySilverSkin() {
  ask_billing(msg::purchases::BuySilver);
  ed().enter(msg::BuySilver, es::Building);
  hide(true_bay_silver_skin);
}

void shop::CanselBaySilverSkin() {
  ed().enter(msg::CancelSilver, es::Building);
  hide(true_bay_silver_skin);
}

// Unlocks the entries flagged silver, then loads the machine that was waiting for them. The load
// comes last so that it finds the set already unlocked; an empty name means that no machine waits.
void shop::UnlockSilverSkin() {
  const auto& objs = ed().objs;
  for (size_t i = 0; i < objs.size(); ++i)
    if (objs[i])
      if (auto* mi = objs[i]->get<menu_image>(); mi && mi->silver) unlock_entry(i);
  if (!temp_load_mech_with_silver.empty()) ed().LoadingMessage(temp_load_mech_with_silver);
}

void shop::CanselNoSilverLoad() {
  temp_load_mech_with_silver.clear();
  hide(no_silver_skin);
  ed().enter(msg::CancelSilverLoad, es::Building);
}

// ---- the offer ----

void shop::OfferCost(const std::string& text) {
  offer_cost_string = text;
  if (offet_cost) set_text(offet_cost.get(), text);
}

void shop::TrueGetOffer() {
  ask_billing(msg::purchases::Buy, std::string("offer"));
}

void shop::CanselOffer() {
  hide(offer_window);
  ed().enter(msg::CancelOffer, es::Building);
}

// Indices beyond the catalogue are skipped by unlock_entry, so a shorter catalogue gets the part
// of the reward it has. Closing goes through CanselOffer, which also returns the editor to
// Building.
void shop::GetOffer() {
  for (size_t i : kOfferEntries) unlock_entry(i);
  keys::set_int(ed().services().settings(), keys::Offer, 100);
  CanselOffer();
}

void shop::AdError() { show(has_not_ad); }
void shop::CloseHasNotAd() { hide(has_not_ad); }

// ---- fuel ----

void shop::GetFuel() {
  // Restores the tank from the stored amount plus the time since it was stored, one unit per
  // millisecond. A stored 590000 with 15 seconds gone gives 605000, cut to the full tank of
  // 600000. Without a readable amount the tank starts full, and without a readable time nothing is
  // added.
  Settings& st = ed().services().settings();
  if (keys::get_int(st, keys::InfFuel) == 1) inf_fuel = true;
  const auto now = ed().services().now();
  int64_t f = fuel_recovery_time;
  if (keys::has(st, keys::Fuel))
    if (auto v = parse_packed(keys::get_text(st, keys::Fuel))) f = *v;
  // The current time goes through the same packing as the stored one, so both tick counts are on
  // the same footing when subtracted.
  const int64_t now_ticks = unpack(pack_local(now)).ticks;
  int64_t then_ticks = now_ticks;
  if (keys::has(st, keys::FuelTime))
    if (auto v = parse_packed(keys::get_text(st, keys::FuelTime))) then_ticks = unpack(*v).ticks;
  // A clock set back refills nothing rather than taking fuel away.
  const int64_t elapsed = std::max<int64_t>(0, now_ticks / kTicksPerMillisecond - then_ticks / kTicksPerMillisecond);
  fuel = saturating_add(f, elapsed);
  if (fuel > fuel_recovery_time || inf_fuel) fuel = fuel_recovery_time;
}

// Amount and time are written together: GetFuel counts the refill from the stored moment, so a new
// amount with an old time would be credited twice.
void shop::store_fuel() {
  Settings& st = ed().services().settings();
  keys::set_text(st, keys::Fuel, std::to_string(fuel));
  keys::set_text(st, keys::FuelTime, packed_text(pack_local(ed().services().now())));
}

// A tank of 300000 out of 600000 shows 0.5. A capacity of zero or less shows full and avoids the
// division; set_fill limits ratios outside 0 to 1.
void shop::set_fuel_gauges() {
  const float f = fuel_recovery_time > 0 ? static_cast<float>(fuel) / static_cast<float>(fuel_recovery_time) : 1.0f;
  set_fill(ind_constructor.get(), f);
  set_fill(ind_controls.get(), f);
}

// Frame times add up in temp_time, and fuel moves in steps of about a second, which also limits
// how often the settings are written. need_timer keeps the two halves apart, so they can share the
// one counter. With the default values an empty tank refills in 600 steps and a full one drains in
// 300.
void shop::fuel_clock(float dt) {
  // Refill while nothing drives, outside play.
  if (fuel < fuel_recovery_time && !need_timer && ed().state != es::Play) {
    temp_time += dt;
    if (temp_time >= 1) {
      temp_time = 0;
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

// The stored 1 is what GetFuel tests at the next start. Adding a whole tank to what is left may
// exceed the capacity, which the gauges show as full.
void shop::GetInfFuelTrue() {
  hide(fuel_shop_window);
  inf_fuel = true;
  keys::set_int(ed().services().settings(), keys::InfFuel, 1);
  fuel = saturating_add(fuel, fuel_recovery_time);
  set_fuel_gauges();
}

void shop::FuelGetInf() { ask_billing(msg::purchases::Buy, std::string("fuel")); }
void shop::FuelGetFree() { ask_billing(msg::purchases::FreeFuel); }
void shop::CloseFuelWindow() { hide(fuel_shop_window); }

}  // namespace gy
