/*
 * Keeps the player's machines as files, each a .rgm with a .jpg picture beside it, and leads the
 * player through saving, loading, deleting and publishing them. Every step is a message handler
 * that swaps windows and moves the editor's shared state on, and several refuse to run when that
 * state does not accept their message. A save runs from the dialog through the picture routine to
 * the writing of the machine file. Publishing is a ban check, a part count, a payment and a
 * creator name, followed by an ordinary save with send_to_base set, which hands the written file's
 * name to the online controller. The shared list itself lives in that controller, and its buttons
 * are only relayed from here.
 */
#include "editor/library.h"

#include <filesystem>
#include <random>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/load_button.h"
#include "editor/messages.h"
#include "editor/save_names.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "machine/custom_button.h"
#include "machine/messages.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "model/lang/localise.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/ui/sprites.h"

namespace gy {

namespace fs = std::filesystem;

namespace {

// Size and JPEG quality of the picture written beside each machine; the load list reads the same
// file back for its rows.
constexpr int kPictureWidth = 500;
constexpr int kPictureHeight = 300;
constexpr int kPictureQuality = 30;
constexpr int kPublishPrice = 100;
// Lowest count that BanControl lets through: 20 parts pass, 19 open the too-small window.
constexpr int kPublishMinParts = 20;

std::shared_ptr<ui::Picture> to_picture(const Image& img) {
  return ui::picture_from_rgb(img.w, img.h, img.rgb.data(), img.rgb.size());
}

// Both bounds are inclusive, so the result is 0 to 9998. The generator is seeded on the first call
// and kept for later ones.
int random_def_number() {
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 9998)(gen);
}

}  // namespace

namespace es = editor_state;

// Two different Publish messages are in play: msg::Publish, handled here, starts the questions
// before publishing, while msg::shared_list::Publish goes out to the online controller once the
// machine file is written.
void library::handlers(Handlers<library>& h) {
  h.on(msg::OpenSave, &library::Save);
  h.on(msg::SaveNameEntered, &library::EnterEnded);
  h.on(msg::CancelSave, &library::CenselSave);
  h.on(msg::SaveMachine, &library::SaveCar);
  h.on(msg::OpenLoadList, &library::Load);
  h.on(msg::DeleteMachine, &library::Remove);
  h.on(msg::CancelLoad, &library::CenselLoad);
  h.on(msg::OpenSharedList, &library::OpenUsersMechs);
  h.on(msg::CloseSharedList, &library::CloseUserMecs);
  h.on(msg::shared_list::PreviousPage, &library::LeftPage);
  h.on(msg::shared_list::NextPage, &library::RightPage);
  h.on(msg::SortByRating, &library::SortByRating);
  h.on(msg::SortByDate, &library::SortByDate);
  h.on(msg::CloseAlreadyVoted, &library::AlreadyCloseMess);
  h.on(msg::Publish, &library::SendApparatButton);
  h.on(msg::PublishAllowed, &library::BanControl);
  h.on(msg::CloseTooSmall, &library::CloseTwentyBan);
  h.on(msg::CloseForeignPublish, &library::BanSendOk);
  h.on(msg::RemoveForeignPublish, &library::BanSendRemove);
  h.on(msg::CancelPublish, &library::CanselSendApparat);
  h.on(msg::PayToPublish, &library::BaySendApparat);
  h.on(msg::EnterCreatorName, &library::StateInput);
  h.on(msg::SendMachine, &library::SendMech);
}

// The template of one load list row, which Load spawns once per machine.
void library::fields(FieldVisitor& f) { f("load_button", load_button); }

void library::on_create() { join_editor(*this); }

// Every window is looked up once, below the editor's root_gui, so that object must be set before
// this runs.
void library::bind(constructor& editor) {
  editor_ = &editor;
  SceneObject* gui = editor.root_gui.get();
  auto at = [&](std::string_view path) { return find_below(gui, path); };
  save_gui = at(ui_path::SaveDialog);
  input = at(ui_path::SaveName);
  save_renamed = at(ui_path::SaveRenamedNotice);
  save_renamed_text = at(ui_path::SaveRenamedText);
  buttons_scroll = at(ui_path::LoadEntries);
  ban_send_mess = at(ui_path::ForeignPublishNotice);
  ban_twenty_window = at(ui_path::TooSmallNotice);
  bay_send_window = at(ui_path::PublishPrice);
  sender_input_window = at(ui_path::CreatorName);
}

// ---- saving ----

void library::Save(bool send) {
  if (!ed().accepts(msg::OpenSave)) return;
  // Set only after the state check, so a refused request cannot change whether a save already
  // under way gets published.
  send_to_base = send;
  ed().enter(msg::OpenSave, es::SaveDialog);
  show(save_gui);
  hide(ed().constructor_gui);
  hide(ed().menu);
  hide(ed().recenter_button);
  focus_input(input.get());
}

// Settles the name for the whole save, then leaves the work to CaptureScren, which writes the
// picture and calls SaveCar. Both files take their name from car_name.
void library::EnterEnded() {
  // The name field's submit (Return, the Save button) ends the input; only the open dialog
  // saves, and only once.
  if (ed().state != es::SaveDialog || ed().capturing) return;
  car_name = clean_save_name(input_text(input.get()));
  // A field that is empty, or that cleaning leaves empty, still gives a usable name, such as
  // "def4821".
  if (car_name.empty()) car_name = "def" + std::to_string(random_def_number());
  ed().services().data().ensure_saves();
  // "temp" is the working copy, which the next start of play replaces: a machine saved under it
  // would be lost. It goes under the first free "temp <n>", and a notice says so.
  typed_name_.clear();
  hide(save_renamed);  // a notice about the save before
  if (car_name == machine_name::WorkingCopy) {
    const fs::path saves = ed().services().data().saves();
    // A filled typed_name_ is also the sign for SaveCar to show the renaming notice.
    typed_name_ = car_name;
    car_name = name_beside(car_name, [&](const std::string& n) {
      std::error_code ec;
      // Either file makes a name count as taken, so a picture left without its machine is not
      // overwritten either.
      return fs::exists(saves / (n + ".rgm"), ec) || fs::exists(saves / (n + ".jpg"), ec);
    });
  }
  // An existing machine of this name is replaced file by file, each write atomic, so a failure
  // at any moment leaves the old machine or the new one.
  start_routine(CaptureScren());
}

void library::CenselSave() {
  // Once the capture has begun, the routine will go on to SaveCar whatever happens here, so
  // cancelling is refused until it is done.
  if (!ed().accepts(msg::CancelSave) || ed().capturing) return;
  send_to_base = false;
  hide(save_gui);
  show(ed().constructor_gui);
  show(ed().recenter_button);
  ed().enter(msg::CancelSave, es::Building);
}

Routine library::CaptureScren() {
  // Stays set until the interface is back; meanwhile EnterEnded cannot start a second save and
  // CenselSave cannot close the dialog.
  ed().capturing = true;
  hide(ed().root_gui);
  co_await end_of_frame();  // the picture holds only the scene
  const fs::path file = ed().services().data().saves() / (car_name + ".jpg");
  std::error_code ec;
  if (Renderer* r = Renderer::of(scene())) {
    const Image shot = resize_bilinear(r->capture(false), kPictureWidth, kPictureHeight);
    std::string error;
    if (!write_jpeg(file, shot, kPictureQuality, &error)) {
      ed().services().log("cannot write the picture " + file.string() + ": " + error);
      fs::remove(file, ec);  // an old picture would show another machine
    }
  } else {
    fs::remove(file, ec);  // no screen to read: an old picture would show another machine
  }
  // Reached with or without a picture: a failed capture is no reason to lose the machine, so
  // SaveCar follows on every path.
  show(ed().root_gui);
  ed().capturing = false;
  SaveCar();
}

std::vector<nrbf::CustomButton> library::capture_buttons() const {
  std::vector<nrbf::CustomButton> out;
  // Without the play interface there are no buttons to record, and the machine is saved with an
  // empty list.
  if (!ed().game_gui) return out;
  for (auto* b : ed().game_gui->get_all_in_children<custom_button_component>(true)) {
    nrbf::CustomButton rec;
    const Vec2 p = anchored_position(b->object());
    rec.pos_x = p.x;
    rec.pos_y = p.y;
    rec.objs_indexies = std::vector<int32_t>(b->objs_indexis.begin(), b->objs_indexis.end());
    rec.directs = std::vector<int32_t>(b->directs.begin(), b->directs.end());
    rec.ico = b->ico_index;
    out.push_back(std::move(rec));
  }
  return out;
}

void library::SaveCar() {
  Services& sv = ed().services();
  // Decides below whether the renaming notice is shown and whether the machine may be published.
  bool written = false;
  // Checked again because the SaveMachine message leads here directly, without the cleaning done
  // in EnterEnded.
  if (!is_save_name(car_name)) {
    sv.log("refused to save a machine named \"" + car_name + "\": not a file name of the saves folder");
  } else if (SceneObject* root = ed().root_obj.get()) {
    const nrbf::machine m = capture_machine(*root, capture_buttons(), ed().paint);
    sv.data().ensure_saves();
    const fs::path file = sv.data().saves() / (car_name + ".rgm");
    const nrbf::status st = nrbf::write_machine_file(file, m);
    written = st.ok();
    if (!written) sv.log("cannot write the machine " + file.string() + ": " + st.message());
  }
  if (!typed_name_.empty()) {
    if (written) {
      // The notice in the player's language, from the interface table's sentence.
      const std::string notice =
          "\"{0}\" is the working copy, which the next start of play replaces: the machine is saved as \"{1}\".";
      const localise* l = ed().local ? ed().local->get<localise>() : nullptr;
      // {0} is the typed name and {1} the one used, for instance "temp" and "temp 1". A default
      // localise stands in when the scene's one is not there.
      set_text(save_renamed_text.get(),
               l ? l->tr(notice, {typed_name_, car_name}) : localise().tr(notice, {typed_name_, car_name}));
      show(save_renamed);
      start_routine(HideSaveRenamed());
    }
    typed_name_.clear();
  }
  if (send_to_base) {
    // Cleared before sending and also when the write failed, so one request publishes at most
    // once.
    send_to_base = false;
    // Only a file that was written can be published.
    if (written && ed().firebase_manager) ed().firebase_manager->send(msg::shared_list::Publish, car_name);
  }
  // The editor goes back to building whether or not the file was written; a failure is told in the
  // log.
  hide(save_gui);
  hide(ed().menu);
  show(ed().constructor_gui);
  show(ed().recenter_button);
  if (ed().orbit_cam) ed().orbit_cam->send(msg::CameraOnMachine);
  ed().enter(msg::SaveMachine, es::Building);
}

Routine library::HideSaveRenamed() {
  // The notice goes away by itself after five seconds, or sooner when EnterEnded starts another
  // save.
  co_await wait(5.0);
  hide(save_renamed);
}

// ---- the load list ----

void library::delete_entries() {
  if (!buttons_scroll) return;
  for (auto& c : buttons_scroll->children()) scene().remove(c.get());
}

void library::Load() {
  if (!ed().accepts(msg::OpenLoadList)) return;
  Services& sv = ed().services();
  hide(ed().constructor_gui);
  hide(ed().recenter_button);
  // The rows are rebuilt from the folder at each opening; without this the earlier ones would be
  // listed again beside the new.
  delete_entries();
  sv.data().ensure_saves();
  int listed = 0;
  std::error_code ec;
  // The error code forms keep an unreadable folder from throwing: the loop just ends, and with
  // nothing listed the notice appears.
  for (fs::directory_iterator it(sv.data().saves(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::error_code kind;
    // The comparison is exact: "car.rgm" is listed as "car", while "car.jpg" and "car.RGM" are
    // passed over.
    if (!it->is_regular_file(kind) || p.extension() != ".rgm") continue;
    const std::string base = p.stem().string();
    // The working copy is never listed, nor a file whose name loading would refuse.
    if (base == machine_name::WorkingCopy || !is_save_name(base)) continue;
    // Counted before the template check, so the notice depends on the files found and not on
    // whether rows could be made.
    ++listed;
    if (!load_button || !buttons_scroll) continue;
    SceneObject* entry = scene().spawn(*load_button, buttons_scroll.get());
    entry->set_local_scale(Vec3(1));
    set_text(entry->find(ui_part::Text), base);
    const ImageResult pic = read_jpeg(sv.data().saves() / (base + ".jpg"));
    // A missing or undecodable picture gives a null one; the machine keeps its row and can still
    // be loaded.
    set_picture(entry->find(ui_part::Image), pic.ok() ? to_picture(pic.image) : nullptr, true);
    // The type needs its namespace because the member load_button hides it here. The row gets the
    // bare name, without folder or extension.
    if (auto* lb = entry->get<gy::load_button>()) lb->target_file = base;
  }
  show(ed().load_gui);
  // Nothing to list: the notice instead of an empty list.
  if (listed == 0) {
    hide(ed().load_gui);
    show(ed().constructor_gui);
    ed().enter(msg::OpenLoadList, es::NoMachineNotice);
    show(ed().mes);
  } else {
    ed().enter(msg::OpenLoadList, es::LoadList);
  }
}

void library::Remove(const std::string& name) {
  Services& sv = ed().services();
  // The name comes with the message and is joined to the folder's path, so it must pass the same
  // check as a name being saved.
  if (!is_save_name(name)) {
    sv.log("refused to delete a machine named \"" + name + "\": not a file name of the saves folder");
    return;
  }
  // The results are ignored on purpose: a machine without a picture is deleted like any other, and
  // a file already gone is no error.
  std::error_code ec;
  fs::remove(sv.data().saves() / (name + ".rgm"), ec);
  fs::remove(sv.data().saves() / (name + ".jpg"), ec);
}

void library::CenselLoad() {
  show(ed().constructor_gui);
  hide(ed().load_gui);
  show(ed().recenter_button);
  if (ed().orbit_cam) ed().orbit_cam->send(msg::CameraOnMachine);
  ed().enter(msg::CancelLoad, es::Menu);
}

// ---- the shared list ----

void library::OpenUsersMechs() {
  if (!ed().accepts(msg::OpenSharedList)) return;
  // Without the online exchange there is no list to show: say so and stay in the menu.
  if (!ed().firebase_manager) {
    ed().not_yet();
    return;
  }
  ed().analytics("Base", "OPenBase");
  hide(ed().menu);
  hide(ed().recenter_button);
  hide(ed().constructor_gui);
  if (ed().firebase_manager) ed().firebase_manager->send(msg::shared_list::Open);
  ed().enter(msg::OpenSharedList, es::SharedList);
}

// Also reached from the online controller when the list could not be opened: it sends
// CloseSharedList and then OpenMenu, so the state left here must be one the menu can open from.
void library::CloseUserMecs() {
  if (!ed().accepts(msg::CloseSharedList)) return;
  if (ed().firebase_manager) ed().firebase_manager->send(msg::shared_list::Close);
  show(ed().constructor_gui);
  show(ed().recenter_button);
  ed().enter(msg::CloseSharedList, es::Building);
}

void library::forward(std::string_view message) {
  // Outside the shared list's state the message is dropped, so a late press cannot turn pages or
  // sort behind another window.
  if (ed().state == es::SharedList && ed().firebase_manager) ed().firebase_manager->send(message);
}

void library::LeftPage() { forward(msg::shared_list::PreviousPage); }
void library::RightPage() { forward(msg::shared_list::NextPage); }
void library::SortByRating() { forward(msg::shared_list::SortByRating); }
void library::SortByDate() { forward(msg::shared_list::SortByDate); }
void library::AlreadyCloseMess() { forward(msg::shared_list::CloseAlreadyVoted); }

// ---- publishing ----

void library::SendApparatButton() {
  // Only asks the question; the flow goes on when PublishAllowed arrives at BanControl.
  if (ed().firebase_manager) ed().firebase_manager->send(msg::shared_list::CheckBan, ed().device_id);
}

void library::BanControl(bool allowed) {
  // Nothing to undo on a refusal: no window has been changed yet, and the ban notice is held by
  // the online controller.
  if (!allowed) return;
  // Another player's blocks stop the flow before parts are counted or money is asked for.
  if (ed().can_build_ban) {
    hide(ed().menu);
    hide(bay_send_window);
    show(ban_send_mess);
    return;
  }
  // The root and every part below it but anchors, moving parts and bodies.
  int parts = 0;
  // For example, 27 objects with 5 anchors and 2 bodies count as 20 and pass. Without a root the
  // count stays 0, which is too small.
  if (SceneObject* root = ed().root_obj.get())
    for (SceneObject* o : scene_index(*root))
      if (o->name != part::Anchor && o->name != part::MovingPart && o->name != part::Body) ++parts;
  hide(ed().menu);
  if (parts >= kPublishMinParts) {
    show(bay_send_window);
    ed().enter(msg::PublishAllowed, es::PublishQuestion);
  } else {
    show(ban_twenty_window);
    ed().enter(msg::PublishAllowed, es::TooSmallToPublish);
  }
}

void library::BanSendOk() {
  hide(ban_send_mess);
  ed().enter(msg::CloseForeignPublish, es::Building);
}

// Takes the machine away before returning to building, where BanSendOk leaves it standing.
void library::BanSendRemove() {
  ed().clear_machine();
  hide(ban_send_mess);
  ed().enter(msg::RemoveForeignPublish, es::Building);
}

void library::CloseTwentyBan() {
  hide(ban_twenty_window);
  ed().enter(msg::CloseTooSmall, es::Building);
}

void library::CanselSendApparat() {
  hide(bay_send_window);
  ed().enter(msg::CancelPublish, es::Building);
}

void library::BaySendApparat() {
  hide(bay_send_window);
  shop* money = ed().shop_part();
  // A balance of exactly 100 is enough, 99 is not; a missing shop is treated like too little
  // money.
  if (!money || money->gold < kPublishPrice) {
    ed().enter(msg::PayToPublish, es::NoMoney);
    if (money) money->show_no_money();
    return;
  }
  money->add_stored_money(-kPublishPrice);
  money->UpdateMoney();
  show(sender_input_window);
  StateInput();
}

// Called directly after payment and also by its own message. The name field is read and focused by
// the online controller, so the request goes there.
void library::StateInput() {
  if (ed().firebase_manager) ed().firebase_manager->send(msg::shared_list::FocusCreatorName);
  ed().enter(msg::EnterCreatorName, es::CreatorName);
}

void library::SendMech() {
  if (!ed().accepts(msg::SendMachine)) return;
  // The name is taken: its window makes way for the save dialog.
  hide(sender_input_window);
  ed().analytics("Base", "SendMech");
  // The creator's name is handed over now because the Publish message at the end of the save
  // carries only the machine's name.
  if (ed().firebase_manager) ed().firebase_manager->send(msg::shared_list::TakeCreatorName);
  // The state has to change before Save, which checks it and would otherwise return without
  // opening the dialog.
  ed().enter(msg::SendMachine, es::Menu);
  Save(true);
}

}  // namespace gy
