// Saving and the machine library: the save dialog, the picture beside each file, the load list,
// deleting, and the editor's side of the shared list and of publishing.
#include <filesystem>
#include <random>

#include "editor/constructor.h"
#include "editor/load_button.h"
#include "editor/save_names.h"
#include "editor/ui_bridge.h"
#include "machine/custom_button.h"
#include "model/catalogue/machine_capture.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/ui/sprites.h"

namespace gy {

namespace fs = std::filesystem;

namespace {

// Each saved picture is scaled to this size whatever the shape of the screen.
constexpr int kPictureWidth = 500;
constexpr int kPictureHeight = 300;
constexpr int kPictureQuality = 30;
constexpr int kPublishPrice = 100;
constexpr int kPublishMinParts = 20;

// Widens three bytes per pixel to four, with full alpha. Pixel 2, for example, is read from bytes
// 6 to 8 and written to bytes 8 to 10, and byte 11 becomes 255.
std::shared_ptr<ui::Picture> to_picture(const Image& img) {
  auto p = std::make_shared<ui::Picture>();
  p->width = img.w;
  p->height = img.h;
  // The cast comes first so that the whole product is computed as size_t and not as int.
  p->rgba.resize(static_cast<size_t>(img.w) * img.h * 4);
  for (size_t i = 0, n = static_cast<size_t>(img.w) * img.h; i < n; ++i) {
    p->rgba[i * 4 + 0] = img.rgb[i * 3 + 0];
    p->rgba[i * 4 + 1] = img.rgb[i * 3 + 1];
    p->rgba[i * 4 + 2] = img.rgb[i * 3 + 2];
    p->rgba[i * 4 + 3] = 255;
  }
  p->version = 1;
  return p;
}

// Both bounds are included, so default names run from "def0" to "def9998". The generator is static
// and is seeded once, on the first call.
int random_def_number() {
  static std::mt19937 gen{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 9998)(gen);
}

}  // namespace

// ---- saving ----

void constructor::Save(bool send) {
  if (state != "menu") return;
  send_to_base = send;
  state = "save";
  show(save_gui);
  hide(constructor_gui);
  hide(menu);
  hide(recenter_button);
  focus_input(input.get());
}

void constructor::EnterEnded() {
  // The name field's submit (Return, the Save button) ends the input; only the open dialog
  // saves, and only once.
  if (state != "save" || capturing_) return;
  car_name = clean_save_name(input_text(input.get()));
  // Covers an empty field as well as a name of which cleaning left nothing.
  if (car_name.empty()) car_name = "def" + std::to_string(random_def_number());
  services().data().ensure_saves();
  // An existing machine of this name is replaced file by file, each write atomic, so a failure
  // at any moment leaves the old machine or the new one.
  start_routine(CaptureScren());
}

void constructor::CenselSave() {
  // Once the capture has begun the save can no longer be cancelled, since the routine will go on
  // to call SaveCar with the chosen name.
  if (state != "save" || capturing_) return;
  // Left set, the flag would make the next call of SaveCar publish its machine.
  send_to_base = false;
  hide(save_gui);
  show(constructor_gui);
  show(recenter_button);
  state = "constructor";
}

Routine constructor::CaptureScren() {
  capturing_ = true;
  hide(root_gui);
  co_await end_of_frame();  // the picture holds only the scene
  const fs::path file = services().data().saves() / (car_name + ".jpg");
  std::error_code ec;
  if (Renderer* r = Renderer::of(scene())) {
    const Image shot = resize_bilinear(r->capture(false), kPictureWidth, kPictureHeight);
    std::string error;
    if (!write_jpeg(file, shot, kPictureQuality, &error)) {
      services().log("cannot write the picture " + file.string() + ": " + error);
      fs::remove(file, ec);  // an old picture would show another machine
    }
  } else {
    fs::remove(file, ec);  // no screen to read: an old picture would show another machine
  }
  show(root_gui);
  capturing_ = false;
  // Runs whether or not a picture was written, since a machine can be listed without one. It comes
  // last because it closes the dialog and sets the state, after the interface has been shown
  // again.
  SaveCar();
}

// Turns the custom buttons under game_gui into file records: position, the indices and directions
// they drive, and the icon. Without game_gui the machine is saved with no buttons.
std::vector<nrbf::CustomButton> constructor::capture_buttons() const {
  std::vector<nrbf::CustomButton> out;
  if (!game_gui) return out;
  for (auto* b : game_gui->get_all_in_children<custom_button_component>(true)) {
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

// Writes the machine under car_name. A refused name or a failed write is logged, and the windows
// still close and the state still returns to "constructor".
void constructor::SaveCar() {
  Services& sv = services();
  bool written = false;
  // car_name becomes part of a path, so it is checked here again although EnterEnded has cleaned
  // it; the field can also be set by other means.
  if (!is_save_name(car_name)) {
    sv.log("refused to save a machine named \"" + car_name + "\": not a file name of the saves folder");
  } else if (root_obj) {
    const nrbf::machine m = capture_machine(*root_obj, capture_buttons(), paint);
    sv.data().ensure_saves();
    const fs::path file = sv.data().saves() / (car_name + ".rgm");
    const nrbf::status st = nrbf::write_machine_file(file, m);
    written = st.ok();
    if (!written) sv.log("cannot write the machine " + file.string() + ": " + st.message());
  }
  if (send_to_base) {
    // Cleared before the outcome is looked at, so a failed write does not leave a request to
    // publish hanging over the next save.
    send_to_base = false;
    // Only a file that was written can be published.
    if (written && firebase_manager) firebase_manager->send("SetMech", car_name);
  }
  hide(save_gui);
  hide(menu);
  show(constructor_gui);
  show(recenter_button);
  if (orbit_cam) orbit_cam->send("GetTarget");
  state = "constructor";
}

// ---- the load list ----

void constructor::delete_entries() {
  if (!buttons_scroll) return;
  for (auto& c : buttons_scroll->children()) scene().remove(c.get());
}

void constructor::Load() {
  if (state != "menu") return;
  Services& sv = services();
  state = "load";
  hide(constructor_gui);
  hide(recenter_button);
  // Rows from an earlier opening go first, or each machine would be listed twice.
  delete_entries();
  sv.data().ensure_saves();
  int listed = 0;
  std::error_code ec;
  // The error_code forms are used so that a folder that cannot be read ends the loop instead of
  // throwing. If nothing was listed by then, the notice below appears.
  for (fs::directory_iterator it(sv.data().saves(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // A separate code for the file type: a failure on one entry skips that entry, while ec would
    // end the whole listing.
    std::error_code kind;
    if (!it->is_regular_file(kind) || p.extension() != ".rgm") continue;
    const std::string base = p.stem().string();
    // The working copy is never listed, nor a file whose name loading would refuse.
    if (base == "temp" || !is_save_name(base)) continue;
    // Counted before the widgets are checked, so the notice depends on the files found and not on
    // whether rows could be built.
    ++listed;
    if (!load_button || !buttons_scroll) continue;
    SceneObject* entry = scene().spawn(*load_button, buttons_scroll.get());
    entry->set_local_scale(Vec3(1));
    set_text(entry->find("Text"), base);
    const ImageResult pic = read_jpeg(sv.data().saves() / (base + ".jpg"));
    // A missing or unreadable picture gives the row a null picture, and the machine can still be
    // chosen.
    set_picture(entry->find("Image"), pic.ok() ? to_picture(pic.image) : nullptr, true);
    // The gy:: is needed because the member load_button hides the component type of the same name
    // inside this class.
    if (auto* lb = entry->get<gy::load_button>()) lb->target_file = base;
  }
  show(load_gui);
  // Nothing to list: the notice instead of an empty list.
  if (listed == 0) {
    hide(load_gui);
    show(constructor_gui);
    state = "mes";
    show(mes);
  }
}

void constructor::Remove(const std::string& name) {
  Services& sv = services();
  // Checked before a path is built, so a name that is not a plain save name cannot lead the
  // deletion outside the saves folder.
  if (!is_save_name(name)) {
    sv.log("refused to delete a machine named \"" + name + "\": not a file name of the saves folder");
    return;
  }
  // The code is not examined: a machine without a picture is normal, and removing a file that is
  // not there is no error.
  std::error_code ec;
  fs::remove(sv.data().saves() / (name + ".rgm"), ec);
  fs::remove(sv.data().saves() / (name + ".jpg"), ec);
}

void constructor::CenselLoad() {
  show(constructor_gui);
  hide(load_gui);
  show(recenter_button);
  if (orbit_cam) orbit_cam->send("GetTarget");
  // Load left the menu window showing, so the state goes back to "menu" and not to "constructor".
  state = "menu";
}

// ---- the shared list ----

void constructor::OpenUsersMechs() {
  if (state != "menu") return;
  analytics("Base", "OPenBase");
  hide(menu);
  hide(recenter_button);
  hide(constructor_gui);
  if (firebase_manager) firebase_manager->send("GetMechs");
  state = "user_mechs";
}

void constructor::CloseUserMecs() {
  if (state != "user_mechs") return;
  if (firebase_manager) firebase_manager->send("ClearData");
  show(constructor_gui);
  show(recenter_button);
  state = "constructor";
}

namespace {
// Paging, sorting and closing the notice are passed on while the shared list is open; in another
// state, or without a receiver, the tap is dropped.
void forward(const constructor& c, const ObjRef& to, const char* message) {
  if (c.state == "user_mechs" && to) to->send(message);
}
}  // namespace

void constructor::LeftPage() { forward(*this, firebase_manager, "LeftPage"); }
void constructor::RightPage() { forward(*this, firebase_manager, "RightPage"); }
void constructor::SortByRating() { forward(*this, firebase_manager, "SortMechsByRating"); }
void constructor::SortByDate() { forward(*this, firebase_manager, "SortMechsByDate"); }
void constructor::AlreadyCloseMess() { forward(*this, firebase_manager, "CloseAlreadyMess"); }

// ---- publishing ----

void constructor::SendApparatButton() {
  if (firebase_manager) firebase_manager->send("CheckBanList", device_id);
}

// Decides which window follows a request to publish. A refusal changes nothing; otherwise
// can_build_ban is looked at first, then the size of the machine.
void constructor::BanControl(bool allowed) {
  if (!allowed) return;
  if (can_build_ban) {
    hide(menu);
    hide(bay_send_window);
    show(ban_send_mess);
    return;
  }
  // The root and every part below it but anchors, moving parts and bodies.
  int parts = 0;
  if (root_obj)
    for (SceneObject* o : scene_index(*root_obj))
      if (o->name != "joint" && o->name != "owheel" && o->name != "body") ++parts;
  hide(menu);
  // The limit is inclusive: 20 counted parts lead to the purchase window, 19 to the notice.
  if (parts >= kPublishMinParts) {
    show(bay_send_window);
    state = "send_q";
  } else {
    show(ban_twenty_window);
    state = "ban_20";
  }
}

void constructor::BanSendOk() {
  hide(ban_send_mess);
  state = "constructor";
}

void constructor::BanSendRemove() {
  clear_machine();
  hide(ban_send_mess);
  state = "constructor";
}

void constructor::CloseTwentyBan() {
  hide(ban_twenty_window);
  state = "constructor";
}

void constructor::CanselSendApparat() {
  hide(bay_send_window);
  state = "constructor";
}

void constructor::BaySendApparat() {
  hide(bay_send_window);
  // gold must cover the price of 100: at 100 the sale goes through and leaves 0, at 99 the
  // no-money window opens.
  if (gold < kPublishPrice) {
    state = "no_money";
    show(no_money_window);
    return;
  }
  // The price is taken here, before the name is entered and before the machine is saved and sent.
  add_stored_money(-kPublishPrice);
  UpdateMoney();
  show(sender_input_window);
  StateInput();
}

void constructor::StateInput() {
  if (firebase_manager) firebase_manager->send("FocusInput");
  // SendMech accepts a call in this state alone.
  state = "input_constructor_name";
}

void constructor::SendMech() {
  if (state != "input_constructor_name") return;
  analytics("Base", "SendMech");
  if (firebase_manager) firebase_manager->send("SetSenderName");
  // Save returns at once unless the state is "menu", so it has to be set before the call. With
  // true passed, SaveCar will send "SetMech" once the file is written.
  state = "menu";
  Save(true);
}

}  // namespace gy
