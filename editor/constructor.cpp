#include "editor/constructor.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/localise.h"
#include "editor/button_press.h"
#include "editor/creator_tester.h"
#include "editor/load_button.h"
#include "editor/render_paint.h"
#include "editor/save_names.h"
#include "editor/ui_bridge.h"
#include "machine/custom_button.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/packed_date.h"
#include "model/catalogue/settings_keys.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/services.h"

namespace gy {

namespace fs = std::filesystem;

constructor::constructor() {
  // Start-up and loading.
  on("Loading", &constructor::LoadingMessage);
  on("Help_q_Yes", &constructor::Help_q_Yes);
  on("Help_q_No", &constructor::Help_q_No);
  on("CloseNewHelps", &constructor::CloseNewHelps);
  on("PonMes", &constructor::PonMes);
  on("QuitGame", &constructor::QuitGame);
  on("CloseWatsNew", &constructor::CloseWatsNew);
  on("CloseLoadError", &constructor::CloseLoadError);
  on("CloseHasNotAd", &constructor::CloseHasNotAd);
  on("RateNo", &constructor::RateNo);
  on("RecenterCamera", &constructor::RecenterCamera);
  // Placing and removing.
  on("Changeobj", &constructor::Changeobj);
  on("CanCreate", &constructor::CanCreate);
  on("rotate", &constructor::rotate);
  on("rotate_ten", &constructor::rotate_ten);
  on("rotatex_ten", &constructor::rotatex_ten);
  on("Create", &constructor::Create);
  on("destr", &constructor::destr);
  on("RenoveQ", &constructor::RenoveQ);
  on("RemoveAll", &constructor::RemoveAll);
  on("RemoveAllCansel", &constructor::RemoveAllCansel);
  on("BuildNatification", &constructor::BuildNatification);
  on("CloseBuildNatification", &constructor::CloseBuildNatification);
  on("RemoveBuildNatification", &constructor::RemoveBuildNatification);
  // Saving and the library.
  on("Save", &constructor::Save);
  on("EnterEnded", &constructor::EnterEnded);
  on("CenselSave", &constructor::CenselSave);
  on("SaveCar", &constructor::SaveCar);
  on("Load", &constructor::Load);
  on("Remove", &constructor::Remove);
  on("CenselLoad", &constructor::CenselLoad);
  on("OpenUsersMechs", &constructor::OpenUsersMechs);
  on("CloseUserMecs", &constructor::CloseUserMecs);
  on("LeftPage", &constructor::LeftPage);
  on("RightPage", &constructor::RightPage);
  on("SortByRating", &constructor::SortByRating);
  on("SortByDate", &constructor::SortByDate);
  on("AlreadyCloseMess", &constructor::AlreadyCloseMess);
  on("SendApparatButton", &constructor::SendApparatButton);
  on("BanControl", &constructor::BanControl);
  on("CloseTwentyBan", &constructor::CloseTwentyBan);
  on("BanSendOk", &constructor::BanSendOk);
  on("BanSendRemove", &constructor::BanSendRemove);
  on("CanselSendApparat", &constructor::CanselSendApparat);
  on("BaySendApparat", &constructor::BaySendApparat);
  on("StateInput", &constructor::StateInput);
  on("SendMech", &constructor::SendMech);
  // Painting.
  on("OpenColorPaint", &constructor::OpenColorPaint);
  on("CloseColorPaint", &constructor::CloseColorPaint);
  on("SetColor", &constructor::SetColor);
  on("OpenPalette", &constructor::OpenPalette);
  on("ClosePalette", &constructor::ClosePalette);
  on("PickColor", &constructor::PickColor);
  on("Setblack", &constructor::Setblack);
  // Money, unlocking and fuel.
  on("UpdateMoney", &constructor::UpdateMoney);
  on("AddMoney", &constructor::AddMoney);
  on("TakeMoney", &constructor::TakeMoney);
  on("TrueBayItem", &constructor::TrueBayItem);
  on("CanselTrueBayItem", &constructor::CanselTrueBayItem);
  on("CanselNoMoney", &constructor::CanselNoMoney);
  on("OpenShop", &constructor::OpenShop);
  on("CloseShop", &constructor::CloseShop);
  on("TrueBayGold", &constructor::TrueBayGold);
  on("TrueGetFreeGold", &constructor::TrueGetFreeGold);
  on("GetMoneyBack", &constructor::GetMoneyBack);
  on("BayNoSilverOnLoad", &constructor::BayNoSilverOnLoad);
  on("TrueBaySilverSkin", &constructor::TrueBaySilverSkin);
  on("CanselBaySilverSkin", &constructor::CanselBaySilverSkin);
  on("UnlockSilverSkin", &constructor::UnlockSilverSkin);
  on("CanselNoSilverLoad", &constructor::CanselNoSilverLoad);
  on("OfferCost", &constructor::OfferCost);
  on("TrueGetOffer", &constructor::TrueGetOffer);
  on("CanselOffer", &constructor::CanselOffer);
  on("GetOffer", &constructor::GetOffer);
  on("GetInfFuelTrue", &constructor::GetInfFuelTrue);
  on("FuelGetInf", &constructor::FuelGetInf);
  on("FuelGetFree", &constructor::FuelGetFree);
  on("CloseFuelWindow", &constructor::CloseFuelWindow);
  on("AdError", &constructor::AdError);
  // Play.
  on("StartGame", &constructor::StartGame);
  on("ReloadLevel", &constructor::ReloadLevel);
  on("FariOnOff", &constructor::FariOnOff);
  on("DisableGameGui", &constructor::DisableGameGui);
  // Drive controls.
  on("Rool", &constructor::Rool);
  on("RoolBack", &constructor::RoolBack);
  on("TurnLeft", &constructor::TurnLeft);
  on("TurnRight", &constructor::TurnRight);
  on("FunUp", &constructor::FunUp);
  on("FunDowm", &constructor::FunDowm);
  on("TFire", &constructor::TFire);
  on("FireEnd", &constructor::FireEnd);
  // Menus and help.
  on("OpemMenu", &constructor::OpemMenu);
  on("CloseMenu", &constructor::CloseMenu);
  on("OpenGraphics", &constructor::OpenGraphics);
  on("CloseGraphics", &constructor::CloseGraphics);
  on("OpenObjHelp", &constructor::OpenObjHelp);
  on("CloseObjHelp", &constructor::CloseObjHelp);
  on("OpenShareMenu", &constructor::OpenShareMenu);
  on("CloseShareMenu", &constructor::CloseShareMenu);
  on("ShareImage", &constructor::ShareImage);
  on("RateGame", &constructor::RateGame);
  on("OpenSite", &constructor::OpenSite);
  on("OpenRulezz", &constructor::OpenRulezz);
}

void constructor::fields(FieldVisitor& f) {
  f("objs", objs);
  f("button_example", button_example);
  f("load_button", load_button);
  f("custom_button", custom_button);
  f("root_material", root_material);
  f("start_sound", start_sound);
  f("text_palette", text_palette);
  f("fari_on_texture", fari_on_texture);
  f("fari_off_texture", fari_off_texture);
  f("fuel_remove_time", fuel_remove_time);
  f("fuel_recovery_time", fuel_recovery_time);
  f("share_text_id", share_text_id);
  f("build_text_id", build_text_id);
  f("destroy_text_id", destroy_text_id);
  f("building_text_id", building_text_id);
  f("destroing_text_id", destroing_text_id);
  f("zooming_id", zooming_id);
  f("back_text_id", back_text_id);
  f("store_url", store_url);
  f("support_mail", support_mail);
  f("rules_url", rules_url);
}

Services& constructor::services() const { return *scene().services(); }

void constructor::find_objects() {
  Scene& s = scene();
  ads = s.find_with_tag("ads");
  analit = s.find_with_tag("analit");
  local = s.find_with_tag("localize");
  orbit_cam = s.find_with_tag("orbit_cam");
  billing = s.find_with_tag("billing");
  root_gui = s.find_with_tag("GUI");
  firebase_manager = s.find_with_tag("firebase");
  root_obj = s.find_with_tag("Player");
  device_id = services().device_id();

  SceneObject* gui = root_gui.get();
  auto at = [&](const char* path) -> ObjRef { return gui ? ObjRef(gui->find(path)) : ObjRef(); };
  help_q_winndow = at("help_q");
  has_not_ad = at("has_not_ad");
  recenter_button = at("recenter");
  recenter_button_text = at("recenter/Text");
  recenter_help = at("recenter_help");
  constructor_gui = at("constructor");
  obj_image = at("constructor/obj_img");
  build_del_text = at("constructor/build/Text");
  button_state_text = at("constructor/destroy/Text");
  mes = at("mes");
  all_catigories.clear();
  for (const char* c : kCategoryNames) all_catigories.push_back(at((std::string("constructor/elements/") + c + "/buttons").c_str()));
  scroll = at("constructor/elements");
  obj_help = at("constructor/obj_help");
  obj_help_tet = at("constructor/obj_help/Text");
  remove_all_button = at("constructor/remove_all");
  remove_all_q = at("constructor/remove_all_q");
  build_natification = at("constructor/build_1");
  ban_send_mess = at("constructor/send_ban");
  ban_twenty_window = at("constructor/send_ban_20");
  play_button = at("constructor/play");
  rotten_button = at("constructor/rot_ten");
  rot_button = at("constructor/rot");
  menu_button = at("constructor/menu");
  del_help = at("constructor/del_help");
  colors_button = at("constructor/color_paint");
  rate_q = at("constructor/rate_q");
  graphics_window = at("constructor/graphics");
  ind_constructor = at("constructor/fuel/ind");
  ind_controls = at("controls/fuel/ind");
  gold_obj = at("constructor/money");
  gold_vis = at("constructor/money/Text");
  bay_item_window = at("constructor/true_bay_element");
  true_bay_silver_skin = at("constructor/true_bay_silver_skin");
  no_silver_skin = at("constructor/no_silver_skin");
  no_money_window = at("constructor/no_money");
  shop_window = at("constructor/shop");
  game_gui = at("controls");
  time_slider = at("controls/time");
  money_effect = at("controls/money");
  fari_button = at("controls/fari/img");
  save_gui = at("save_gui");
  input = at("save_gui/Panel/name");
  load_gui = at("load_gui");
  buttons_scroll = at("load_gui/scroll/buttons");
  load_mech_error = at("mech_load_error");
  menu = at("menu_window");
  controls_q = at("controls_q");
  create_button_menu = at("create_button");
  create_button_ready = at("create_button/ready");
  create_button_select_obj = at("create_button_select_obj");
  change_boj_rot_help = at("create_button_rot_obj");
  delete_button_help = at("destroy_button_help");
  select_ico_window = at("create_button_ico");
  delay_select_obj_menu = at("delay_select_obj_help");
  delay_control = at("delay_controler");
  delay_text = at("delay_controler/Panel/delay_text");
  delay_scroll = at("delay_controler/Panel/delay_scroll");
  doing_text = at("delay_controler/Panel/doing_text");
  doing_scroll = at("delay_controler/Panel/doing_scroll");
  share_menu = at("share_menu");
  new_help_window = at("new_helps");
  wats_new = at("wats_new");
  offer_window = at("offer");
  offet_cost = at("offer/cost");
  bay_send_window = at("send_cost");
  sender_input_window = at("sender_nick");
  color_paint = at("color_paint");
  palette = at("color_paint/palette");
  color_buttons = at("color_paint/color_buttons");
  palette_img = at("color_paint/palette/pal");
  color_r = at("color_paint/palette/r");
  color_g = at("color_paint/palette/g");
  color_b = at("color_paint/palette/b");
  color_a = at("color_paint/palette/a");
  col_ind = at("color_paint/palette/col");
  main_color_ind = at("color_paint/color_buttons/col_ind");
  fuel_shop_window = at("fuel_shop");
}

void constructor::on_create() {
  Settings& st = services().settings();
  // 1. Bind to the scene. The root's material at start is its plain material.
  find_objects();
  render_paint_ = std::make_shared<RenderPaint>(*this);
  paint = render_paint_.get();
  if (root_obj)
    if (auto* r = root_obj->get<MeshRenderer>()) render_paint_->remember_plain(root_material, r->shared_material());
  prepare_palette();
  // 2.
  start_routine(GetText());
  // 3. A store that was never initialised is wiped and started afresh.
  if (!keys::has(st, keys::Delete)) {
    st.erase_all();
    keys::set_int(st, keys::Delete, 1);
    keys::set_int(st, keys::Money, 20);
  }
  // 4.
  if (!keys::has(st, keys::InfFuel)) keys::set_int(st, keys::InfFuel, 1);
  // 5.
  start_routine(CreateButtons());
  // 6.
  if (!keys::has(st, keys::NewMoney2017)) {
    keys::set_int(st, keys::Money, 90);
    keys::set_int(st, keys::NewMoney2017, 1);
  }
  // 7.
  if (!keys::has(st, keys::New13)) {
    show(wats_new);
    keys::set_int(st, keys::New13, 1);
  }
  // 8.
  const int rate = keys::get_int(st, keys::Rate) + 1;
  keys::set_int(st, keys::Rate, rate);
  if (rate == 15) show(rate_q);
  // 9.
  if (analit) {
    analit->send("SetCat", std::string("moneyHave"));
    analit->send("SendEvent", std::to_string(keys::get_int(st, keys::Money)));
  }
  // 10.
  UpdateMoney();
  GetFuel();
  // 11.
  const int big = keys::has(st, keys::Big) ? keys::get_int(st, keys::Big) + 1 : 1;
  keys::set_int(st, keys::Big, big);
  if (big == 3 || big == 8 || big == 20 || big == 50) BayNoSilverOnLoad();
}

std::string constructor::general_text(int index) const {
  if (local)
    if (auto* l = local->get<localise>()) return l->text(index);
  return {};
}

std::string constructor::unit_name(int index) const {
  if (local)
    if (auto* l = local->get<localise>()) return l->unit_name(index);
  return {};
}

std::string constructor::obj_help_text(int index) const {
  if (local)
    if (auto* l = local->get<localise>()) return l->obj_help(index);
  return {};
}

Routine constructor::GetText() {
  co_await wait(0.1);
  share_text = general_text(share_text_id);
  build_text = general_text(build_text_id);
  destroy_text = general_text(destroy_text_id);
  building_text = general_text(building_text_id);
  destroing_text = general_text(destroing_text_id);
  zooming_text = general_text(zooming_id);
  back_text = general_text(back_text_id);
}

Routine constructor::CreateButtons() {
  co_await wait(0.2);
  destroy_preview();
  Settings& st = services().settings();
  all_buttons.assign(objs.size(), ObjRef());
  for (size_t i = 0; i < objs.size(); ++i) {
    SceneObject* entry = objs[i].get();
    if (!entry || !button_example) continue;
    auto* mi = entry->get<menu_image>();
    if (!mi) continue;
    const int cat = std::clamp(mi->category_index, 0, kCategoryCount - 1);
    SceneObject* list = all_catigories[static_cast<size_t>(cat)].get();
    SceneObject* b = scene().spawn(*button_example, list);
    b->set_local_scale(Vec3(1));
    all_buttons[i] = b;
    if (!mi->bayed) {
      if (st.get_int(entry->name) == 1) {
        mi->bayed = true;
      } else if (SceneObject* lock = b->find("lock")) {
        lock->set_active(true);
        set_text(lock->find("cost"), mi->silver ? std::string("$$$") : std::to_string(mi->cost));
      }
    }
    set_sprite(b->find("Image"), mi->img);
    set_text(b->find("Text"), unit_name(mi->my_id));
    b->send("SetIndex", static_cast<int>(i));
  }
  services().data().ensure_saves();
  start_routine(mov());
  if (keys::has(st, keys::FirstLoad)) {
    start_routine(Loading("temp"));
  } else {
    show(help_q_winndow);
    state = "help_q";
  }
}

Routine constructor::mov() {
  co_await wait(0.1);
  // Each palette list sits in a scroll view: bring every one to its top.
  for (auto& list : all_catigories)
    if (list && list->parent()) set_vertical_scroll(list->parent(), 1.0f);
}

void constructor::Help_q_Yes() {
  hide(constructor_gui);
  hide(help_q_winndow);
  hide(menu);
  show(new_help_window);
  state = "help";
}

void constructor::Help_q_No() {
  hide(help_q_winndow);
  show(recenter_button);
  state = "constructor";
  Changeobj(0);
  keys::set_int(services().settings(), keys::FirstLoad, 1);
  start_routine(Loading("temp"));
}

void constructor::CloseNewHelps() {
  // This closes the help pages, so they go too.
  hide(new_help_window);
  hide(help_q_winndow);
  show(recenter_button);
  show(constructor_gui);
  state = "constructor";
  Changeobj(0);
  Settings& st = services().settings();
  if (!keys::has(st, keys::FirstLoad)) {
    keys::set_int(st, keys::FirstLoad, 1);
    start_routine(Loading("temp"));
  }
}

void constructor::PonMes() {
  state = "menu";
  hide(mes);
  show(recenter_button);
}

void constructor::QuitGame() { services().quit(); }

void constructor::CloseWatsNew() { hide(wats_new); }
void constructor::CloseLoadError() { hide(load_mech_error); }
void constructor::CloseHasNotAd() { hide(has_not_ad); }
void constructor::RateNo() { hide(rate_q); }

void constructor::restore_buttons(const nrbf::machine& m) {
  if (!game_gui) return;
  for (auto* b : game_gui->get_all_in_children<custom_button_component>(true)) scene().remove(b->object());
  if (!m.buttons || !custom_button) return;
  for (size_t j = 0; j < m.buttons->size(); ++j) {
    const nrbf::CustomButton& rec = (*m.buttons)[j];
    SceneObject* b = scene().spawn(*custom_button, game_gui.get());
    b->name = "cbutton" + std::to_string(j + 1);
    b->set_local_scale(Vec3(1));
    set_anchored_position(b, Vec2(rec.pos_x, rec.pos_y));
    if (auto* cb = b->get<custom_button_component>()) {
      cb->objs_indexis = rec.objs_indexies.value_or(std::vector<int32_t>{});
      cb->directs = rec.directs.value_or(std::vector<int32_t>{});
      cb->ico_index = rec.ico;
    }
    show(game_gui);
    b->send("LoadObjects");
  }
}

Routine constructor::Loading(std::string name) {
  Services& sv = services();
  // A later load takes over: an earlier one still placing its blocks stops at its next step.
  const int generation = ++loading_generation_;
  // 1-3. Clear the stage: the root keeps only its own anchors.
  show(constructor_gui);
  hide(load_gui);
  destroy_preview();
  renders.clear();
  start_materials.clear();
  startColor.clear();
  temp_obj = ObjRef();
  clear_machine();

  // A name that is not a plain file name of the saves folder names no machine.
  const bool valid = is_save_name(name);
  const fs::path file = sv.data().saves() / (valid ? name + ".rgm" : std::string("-"));
  std::error_code ec;
  const bool exists = valid && fs::is_regular_file(file, ec);
  // 4. A named machine whose file is gone.
  if (!valid) sv.log("refused to load a machine named \"" + name + "\": not a file name of the saves folder");
  if (!exists && name != "temp") {
    state = "mes";
    show(mes);
  } else {
    // 5. Read the record; on failure an empty machine remains.
    nrbf::machine record;
    auto read = exists ? nrbf::read_machine_file(file) : nrbf::read_machine_file(sv.resources().path("temp.rgm"));
    if (read) {
      record = std::move(read.value());
    } else {
      sv.log("cannot read machine " + name + ": " + read.message());
      show(load_mech_error);
    }
    // 6-7. A machine with silver blocks that are still locked waits for the silver set.
    temp_load_mech_with_silver.clear();
    bool waits_for_silver = false;
    if (record.object_tupe)
      for (auto& n : *record.object_tupe) {
        if (!n) continue;
        for (auto& t : objs) {
          auto* mi = t ? t->get<menu_image>() : nullptr;
          if (mi && t->name == *n && mi->silver && !mi->bayed && !sv.settings().has(t->name)) waits_for_silver = true;
        }
      }
    if (waits_for_silver) {
      show(no_silver_skin);
      hide(menu);
      temp_load_mech_with_silver = name;
      state = "no_silver_skin";
      co_return;
    }
    // 8. Blocks, one by one, each given a moment to settle into the scene. Only indices that
    // carry a name can make a block.
    const int named = record.object_tupe ? static_cast<int>(record.object_tupe->size()) : 0;
    for (int o = 0; o < std::min(record.obj_count, named) && root_obj; ++o) {
      for (SceneObject* t : catalogue_matches(objs, record, o)) {
        SceneObject* inst = scene().spawn(*t, Vec3(0), identity_quat(), nullptr);
        ObjRef keep(inst);
        co_await wait(0.01);
        if (generation != loading_generation_) {
          if (keep) scene().remove(keep.get());
          co_return;
        }
        if (!keep || !root_obj) continue;
        inst->name = t->name;
        const size_t i = static_cast<size_t>(o);
        auto at = [&](const std::optional<std::vector<float>>& a) { return a && i < a->size() ? (*a)[i] : 0.0f; };
        inst->set_pose(Vec3(at(record.obj_pos_x), at(record.obj_pos_y), at(record.obj_pos_z)),
                       euler(at(record.obj_rot_x), at(record.obj_rot_y), at(record.obj_rot_z)));
        if (auto* mi = inst->get<menu_image>()) {
          if (!exists) {
            // The built-in machine is the player's own: its blocks belong to this device.
            mi->block_id = device_id;
          } else if (record.block_id) {
            const auto& id = i < record.block_id->size() ? (*record.block_id)[i] : nullptr;
            mi->block_id = id ? *id : std::string(kNoDeviceId);
          }
          // A record without identifiers leaves the template's empty one, which is no device's.
          if (mi->block_id != device_id) can_build_ban = true;
        }
        const int parent_index = record.chaild_of && i < record.chaild_of->size() ? (*record.chaild_of)[i] : 0;
        const std::vector<SceneObject*> now = scene_index(*root_obj);
        SceneObject* parent =
            parent_index >= 0 && static_cast<size_t>(parent_index) < now.size() ? now[static_cast<size_t>(parent_index)] : root_obj.get();
        inst->set_parent(parent, true);
      }
    }
    // 9. Colours, materials, custom buttons.
    if (root_obj && paint) {
      restore_colours(*root_obj, record, *paint);
      paint->share_lit_materials(*root_obj);
    }
    restore_buttons(record);
  }
  // 11.
  if (name == "tempory_user_mech") fs::remove(sv.data().saves() / "tempory_user_mech.rgm", ec);
  hide(menu);
  show(recenter_button);
  state = "constructor";
  Changeobj(0);
}

void register_editor_components(ComponentRegistry& r) {
  register_component<constructor>(r);
  register_component<creator_tester>(r);
  register_component<load_button>(r);
  register_component<ButtonPress>(r);
  register_component<helper>(r);
  register_component<anumator_reanimate>(r);
}

}  // namespace gy
