#include "editor/constructor.h"

#include "editor/button_press.h"
#include "editor/button_editor.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/library.h"
#include "editor/menus.h"
#include "editor/messages.h"
#include "editor/painter.h"
#include "editor/render_paint.h"
#include "editor/save_names.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "editor/undo.h"
#include "editor/mirror.h"
#include "editor/cost_meter.h"
#include "machine/custom_button.h"
#include "machine/messages.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/packed_date.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "model/catalogue/settings_keys.h"
#include "model/lang/localise.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/services.h"

namespace gy {

namespace fs = std::filesystem;

namespace es = editor_state;

void constructor::handlers(Handlers<constructor>& h) {
  // Start-up and loading.
  h.on(msg::Load, &constructor::LoadingMessage);
  h.on(msg::HelpYes, &constructor::Help_q_Yes);
  h.on(msg::HelpNo, &constructor::Help_q_No);
  h.on(msg::CloseHelpPages, &constructor::CloseNewHelps);
  h.on(msg::CloseNoMachineNotice, &constructor::PonMes);
  h.on(msg::QuitGame, &constructor::QuitGame);
  h.on(msg::CloseWhatsNew, &constructor::CloseWatsNew);
  h.on(msg::CloseLoadError, &constructor::CloseLoadError);
  h.on(msg::CloseNotYetNotice, &constructor::CloseNotYet);
  h.on(msg::RecentreCamera, &constructor::RecenterCamera);
  // Placing and removing.
  h.on(msg::SelectBlock, &constructor::Changeobj);
  h.on(msg::PlacementVerdict, &constructor::CanCreate);
  h.on(msg::TurnPreview, &constructor::rotate);
  h.on(msg::TurnPreviewTen, &constructor::rotate_ten);
  h.on(msg::TiltPreviewTen, &constructor::rotatex_ten);
  h.on(msg::Place, &constructor::Create);
  h.on(msg::ToggleRemoval, &constructor::destr);
  h.on(msg::AskRemoveAll, &constructor::RenoveQ);
  h.on(msg::RemoveAll, &constructor::RemoveAll);
  h.on(msg::CancelRemoveAll, &constructor::RemoveAllCansel);
  h.on(msg::ForeignBlockNotice, &constructor::BuildNatification);
  h.on(msg::CloseForeignBlockNotice, &constructor::CloseBuildNatification);
  h.on(msg::RemoveForeignMachine, &constructor::RemoveBuildNatification);
  // Play.
  h.on(msg::StartPlay, &constructor::StartGame);
  h.on(msg::BackToEditor, &constructor::ReloadLevel);
  h.on(msg::ToggleLamps, &constructor::FariOnOff);
  h.on(msg::ButtonStepDone, &constructor::DisableGameGui);
  // Drive controls.
  h.on(msg::DriveForward, &constructor::Rool);
  h.on(msg::DriveBack, &constructor::RoolBack);
  h.on(msg::SteerLeft, &constructor::TurnLeft);
  h.on(msg::SteerRight, &constructor::TurnRight);
  h.on(msg::LiftUp, &constructor::FunUp);
  h.on(msg::LiftDown, &constructor::FunDowm);
  h.on(msg::Fire, &constructor::TFire);
  h.on(msg::FireAlt, &constructor::FireEnd);
}

void constructor::fields(FieldVisitor& f) {
  f("objs", objs);
  f("button_example", button_example);
  f("custom_button", custom_button);
  f("root_material", root_material);
  f("start_sound", start_sound);
  f("fari_on_texture", fari_on_texture);
  f("fari_off_texture", fari_off_texture);
  f("share_text_id", share_text_id);
  f("build_text_id", build_text_id);
  f("destroy_text_id", destroy_text_id);
  f("building_text_id", building_text_id);
  f("destroing_text_id", destroing_text_id);
  f("zooming_id", zooming_id);
  f("back_text_id", back_text_id);
}

bool constructor::accepts(std::string_view operation) const { return es::accepts(operation, state); }

void constructor::enter(std::string_view operation, std::string_view to) {
  if (!es::allows(operation, state, to)) {
    ++unlisted_moves;
    if (object() && object()->scene() && scene().services())
      services().log("editor: " + std::string(operation) + " moved from \"" + state + "\" to \"" + std::string(to) +
                     "\", which the state table does not list");
  }
  state = std::string(to);
}

void constructor::analytics(const std::string& category, const std::string& event) {
  if (!analit) return;
  analit->send(msg::analytics::SetCategory, category);
  analit->send(msg::analytics::Event, event);
}

Services& constructor::services() const { return *scene().services(); }

void constructor::find_objects() {
  Scene& s = scene();
  ads = s.find_with_tag(tag::Ads);
  analit = s.find_with_tag(tag::Analytics);
  local = s.find_with_tag(tag::Localisation);
  orbit_cam = s.find_with_tag(tag::CameraRig);
  root_gui = s.find_with_tag(tag::Interface);
  firebase_manager = s.find_with_tag(tag::SharedDatabase);
  root_obj = s.find_with_tag(tag::Machine);
  device_id = services().device_id();

  SceneObject* gui = root_gui.get();
  auto at = [&](std::string_view path) { return find_below(gui, path); };
  help_q_winndow = at(ui_path::HelpQuestion);
  recenter_button = at(ui_path::RecentreButton);
  recenter_button_text = at(ui_path::RecentreButtonLabel);
  recenter_help = at(ui_path::RecentreHint);
  constructor_gui = at(ui_path::EditorPanel);
  obj_image = at(ui_path::SelectedBlockImage);
  build_del_text = at(ui_path::BuildButtonLabel);
  button_state_text = at(ui_path::RemoveButtonLabel);
  mes = at(ui_path::NoMachineNotice);
  all_catigories.clear();
  for (const char* c : kCategoryNames)
    all_catigories.push_back(at(std::string(ui_part::PaletteListPrefix) + c + std::string(ui_part::PaletteListSuffix)));
  scroll = at(ui_path::Palette);
  remove_all_button = at(ui_path::RemoveAllButton);
  remove_all_q = at(ui_path::RemoveAllQuestion);
  build_natification = at(ui_path::ForeignBlockNotice);
  play_button = at(ui_path::PlayButton);
  rotten_button = at(ui_path::TurnTenButton);
  rot_button = at(ui_path::TurnButton);
  tilt_button = at(ui_path::TiltTenButton);
  menu_button = at(ui_path::MenuButton);
  del_help = at(ui_path::RemovalHint);
  colors_button = at(ui_path::PaintButton);
  rate_q = at(ui_path::RatingQuestion);
  gold_obj = at(ui_path::MoneyCounter);
  game_gui = at(ui_path::Controls);
  time_slider = at(ui_path::SpeedSlider);
  fari_button = at(ui_path::LampsButtonImage);
  load_gui = at(ui_path::LoadList);
  load_mech_error = at(ui_path::LoadError);
  not_yet_notice = at(ui_path::NotYetNotice);
  place_help = at(ui_path::PlaceHint);
  menu = at(ui_path::Menu);
  controls_q = at(ui_path::ControlsMenu);
  create_button_menu = at(ui_path::NewButtonWindow);
  create_button_ready = at(ui_path::NewButtonReady);
  create_button_select_obj = at(ui_path::BindPartsHint);
  change_boj_rot_help = at(ui_path::PartDirectionsHint);
  delete_button_help = at(ui_path::DeleteButtonsHint);
  select_ico_window = at(ui_path::ButtonIconWindow);
  delay_select_obj_menu = at(ui_path::DelayPickHint);
  delay_control = at(ui_path::DelayWindow);
  delay_text = at(ui_path::DelayText);
  delay_scroll = at(ui_path::DelayScroll);
  doing_text = at(ui_path::WorkText);
  doing_scroll = at(ui_path::WorkScroll);
  new_help_window = at(ui_path::HelpPages);
  wats_new = at(ui_path::WhatsNew);
  color_paint = at(ui_path::PaintWindow);
}

void constructor::bind_siblings() {
  shop_ = object()->get<shop>();
  painter_ = object()->get<painter>();
  library_ = object()->get<library>();
  menus_ = object()->get<menus>();
  undo_ = object()->get<undo_history>();
  mirror_ = object()->get<mirror_building>();
  if (auto* m = object()->get<cost_meter>()) m->bind(*this);
  button_editor_ = object()->get<button_editor>();
  if (shop_) shop_->bind(*this);
  if (painter_) painter_->bind(*this);
  if (library_) library_->bind(*this);
  if (menus_) menus_->bind(*this);
  if (undo_) undo_->bind(*this);
  if (mirror_) mirror_->bind(*this);
  if (button_editor_) button_editor_->bind(*this);
}

void constructor::on_create() {
  Settings& st = services().settings();
  // 1. Bind to the scene. The root's material at start is its plain material.
  find_objects();
  render_paint_ = std::make_shared<RenderPaint>();
  paint = render_paint_.get();
  if (root_obj)
    if (auto* r = root_obj->get<MeshRenderer>()) render_paint_->remember_plain(root_material, r->shared_material());
  // The siblings bind to the editor and the scene (the painter prepares its palette).
  bind_siblings();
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
  analytics("moneyHave", std::to_string(keys::get_int(st, keys::Money)));
  // 10.
  if (shop_) {
    shop_->UpdateMoney();
    shop_->GetFuel();
  }
  // 11.
  const int big = keys::has(st, keys::Big) ? keys::get_int(st, keys::Big) + 1 : 1;
  keys::set_int(st, keys::Big, big);
  if ((big == 3 || big == 8 || big == 20 || big == 50) && shop_) shop_->BayNoSilverOnLoad();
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
      } else if (SceneObject* lock = b->find(ui_part::Lock)) {
        lock->set_active(true);
        set_text(lock->find(ui_part::Price), mi->silver ? std::string("$$$") : std::to_string(mi->cost));
      }
    }
    set_sprite(b->find(ui_part::Image), mi->img);
    set_text(b->find(ui_part::Text), unit_name(mi->my_id));
    // Directly as well: a message does not reach a button on a palette page not shown now, and
    // every such button would then select the first block.
    if (auto* press = b->get<ButtonPress>()) press->SetIndex(static_cast<int>(i));
    b->send(msg::SetPaletteIndex, static_cast<int>(i));
  }
  services().data().ensure_saves();
  start_routine(mov());
  if (keys::has(st, keys::FirstLoad)) {
    load_at_start();
  } else {
    show(help_q_winndow);
    enter(es::FirstStart, es::HelpQuestion);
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
  enter(msg::HelpYes, es::Help);
}

void constructor::Help_q_No() {
  hide(help_q_winndow);
  show(recenter_button);
  enter(msg::HelpNo, es::Building);
  Changeobj(0);
  keys::set_int(services().settings(), keys::FirstLoad, 1);
  load_at_start();
}

void constructor::CloseNewHelps() {
  // This closes the help pages, so they go too.
  hide(new_help_window);
  hide(help_q_winndow);
  show(recenter_button);
  show(constructor_gui);
  enter(msg::CloseHelpPages, es::Building);
  Changeobj(0);
  Settings& st = services().settings();
  if (!keys::has(st, keys::FirstLoad)) {
    keys::set_int(st, keys::FirstLoad, 1);
    load_at_start();
  }
}

void constructor::load_at_start() {
  const fs::path file = std::exchange(services().machine_to_open, fs::path());
  if (file.empty())
    start_routine(Loading(std::string(machine_name::WorkingCopy)));
  else
    start_routine(Loading(file.stem().string(), file));
}

void constructor::PonMes() {
  // Back to where the notice came from: the menu when it is still open (an empty load list),
  // else the editor (a machine that could not be loaded, when the menu is already gone).
  const bool from_menu = menu && menu->active_self();
  enter(msg::CloseNoMachineNotice, from_menu ? es::Menu : es::Building);
  hide(mes);
  show(recenter_button);
  if (!from_menu) {
    show(constructor_gui);
    Changeobj(0);
  }
}

void constructor::QuitGame() { services().quit(); }

void constructor::CloseWatsNew() { hide(wats_new); }
void constructor::CloseLoadError() { hide(load_mech_error); }
void constructor::CloseNotYet() { hide(not_yet_notice); }
void constructor::not_yet() { show(not_yet_notice); }

void constructor::restore_buttons(const nrbf::machine& m) {
  if (button_editor_) button_editor_->restore(m);
}

Routine constructor::Loading(std::string name, fs::path from) {
  Services& sv = services();
  // A later load takes over: an earlier one still placing its blocks stops at its next step.
  const int generation = ++loading_generation_;
  if (undo_) undo_->machine_loading(name);
  // 1-3. Clear the stage: the root keeps only its own anchors.
  show(constructor_gui);
  hide(load_gui);
  destroy_preview();
  renders.clear();
  start_materials.clear();
  startColor.clear();
  temp_obj = ObjRef();
  clear_machine();
  // The blocks arrive one a moment; a window the player opens meanwhile changes the state. (A load
  // from the library starts in the library's state, which it leaves as before.)
  const std::string state_at_start = state;

  // A name that is not a plain file name of the saves folder names no machine; a file opened from
  // outside is taken as it is named.
  const bool outside = !from.empty();
  const bool valid = outside || is_save_name(name);
  const fs::path file = outside ? from : sv.data().saves() / (valid ? name + ".rgm" : std::string("-"));
  std::error_code ec;
  const bool exists = valid && fs::is_regular_file(file, ec);
  // 4. A named machine whose file is gone.
  if (!valid) sv.log("refused to load a machine named \"" + name + "\": not a file name of the saves folder");
  if (outside && !exists) sv.log("cannot open the machine file " + file.string() + ": there is no such file");
  const bool missing = !exists && (outside || name != machine_name::WorkingCopy);
  if (missing) {
    enter(es::LoadEnded, es::NoMachineNotice);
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
    if (shop_) shop_->temp_load_mech_with_silver.clear();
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
      if (shop_) shop_->wait_for_silver(name);
      hide(menu);
      enter(es::LoadEnded, es::SilverNeeded);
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
        const std::vector<SceneObject*> now = record_index(*root_obj);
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
  if (!outside && name == machine_name::FromSharedList)
    fs::remove(sv.data().saves() / (std::string(machine_name::FromSharedList) + ".rgm"), ec);
  // The silver offer of an editor start may have opened while the machine was loading: it stays
  // open, and its state with it. So does any other window the player opened while the blocks
  // were arriving (the menu, the save dialog): ending in building under it would leave its
  // buttons answering nothing.
  const bool offer_open = state == es::SilverOffer;
  const bool window_opened = !missing && !offer_open && state_at_start == es::Building && state != es::Building;
  if (window_opened) co_return;
  hide(menu);
  show(recenter_button);
  // The notice of a missing machine stays the state until its button answers it; ending in
  // "constructor" under the notice would leave its button nowhere to go back to.
  if (missing) co_return;
  enter(es::LoadEnded, es::Building);
  Changeobj(0);
  if (offer_open) enter(msg::OfferSilverForLoad, es::SilverOffer);
}

}  // namespace gy
