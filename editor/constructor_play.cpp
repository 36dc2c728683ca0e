// The switch into play, leaving it, and the frame work of play mode: the game speed, the drive
// controls forwarded to the machine (they also start and stop the fuel drain) and the keyboard.
#include <filesystem>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/library.h"
#include "editor/messages.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "machine/assembly.h"
#include "machine/messages.h"
#include "editor/interface_paths.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"
#include "platform/ui/slider.h"

namespace gy {

namespace fs = std::filesystem;

namespace {
constexpr int kStartsPerVideoAd = 5;
}  // namespace

void constructor::StartGame() {
  if (!accepts(msg::StartPlay)) return;
  Services& sv = services();
  // 1. Play always starts from the working copy.
  if (library_) library_->car_name = std::string(machine_name::WorkingCopy);
  std::error_code ec;
  fs::remove(sv.data().saves() / "temp.rgm", ec);
  // 2. Every fifth start of play in a run of the app asks for a full-screen advertisement.
  sv.incrementCountAd();
  if (sv.getCountAd() == kStartsPerVideoAd) {
    ++sv.video_ads_asked;
    if (sv.show_video_ad) sv.show_video_ad();
    else sv.log("AdController: a full-screen video advertisement is due; no advertising client shows one");
    sv.clearCountAd();
  }
  // 3. The working copy, without a picture; its closing steps are overridden below.
  if (library_) library_->SaveCar();
  // 4.
  destroy_preview();
  // 5.
  if (!start_sound.empty())
    if (AudioSystem* audio = AudioSystem::of(scene()))
      if (ClipPtr clip = audio->clip(start_sound)) {
        AudioSource* src = object()->get<AudioSource>();
        if (!src) src = object()->add<AudioSource>();
        src->play_one_shot(clip, 0.7f);
      }
  // 6.
  hide(constructor_gui);
  show(game_gui);
  hide(recenter_button);
  // The fire control only where something on the machine fires or thrusts.
  if (SceneObject* fire = root_gui ? root_gui->find(ui_path::FireButton) : nullptr) {
    bool armed = false;
    if (root_obj)
      for (SceneObject* o : scene_index(*root_obj)) armed |= o->tag == tag::FireWeapon || o->name == part::Nozzle;
    fire->set_active(armed);
  }
  // 7. The root body is released.
  if (root_obj)
    if (auto* body = root_obj->get<RigidBody>()) {
      body->is_kinematic = false;
      body->wake_up();
    }
  // 8. The blocks become bodies and joints.
  if (root_obj) assemble_machine(*root_obj, orbit_cam.get());
  // 9.
  can_create = false;
  enter(msg::StartPlay, editor_state::Play);
}

void constructor::ReloadLevel() {
  scene().set_time_scale(1);
  if (ads) ads->send(msg::ads::Show);
  // Everything of play is dropped with the scene; the editor comes back with the working copy.
  services().request_reload();
}

void constructor::FariOnOff() {
  fari_state = !fari_state;
  set_sprite(fari_button.get(), fari_state ? fari_on_texture : fari_off_texture);
  if (root_obj) root_obj->broadcast(msg::Lamps, fari_state);
}

void constructor::DisableGameGui() { hide(game_gui); }

void constructor::game_frame() {
  // 1. The game speed follows the controls panel's slider.
  if (time_slider)
    if (auto* s = time_slider->get<ui::Slider>()) scene().set_time_scale(s->value);
  // 2. Keyboard: a press sends true, a release false.
  Input* in = Input::of(scene());
  if (!in) return;
  struct KeyControl {
    const char* key;
    void (constructor::*control)(bool);
  };
  // Up drives away from the camera, which follows behind the machine, and left turns left as
  // seen on the screen; W, A, S and D do the same. E and Q (or Page Up and Page Down) are the
  // controls panel's Up and Down, which lift arms and push pistons.
  static constexpr KeyControl kKeys[] = {{"up", &constructor::Rool},        {"w", &constructor::Rool},
                                         {"down", &constructor::RoolBack},  {"s", &constructor::RoolBack},
                                         {"left", &constructor::TurnLeft},  {"a", &constructor::TurnLeft},
                                         {"right", &constructor::TurnRight}, {"d", &constructor::TurnRight},
                                         {"e", &constructor::FunUp},        {"page up", &constructor::FunUp},
                                         {"q", &constructor::FunDowm},      {"page down", &constructor::FunDowm},
                                         {"space", &constructor::FireEnd}};
  for (const auto& k : kKeys) {
    if (in->get_key_down(k.key)) (this->*k.control)(true);
    if (in->get_key_up(k.key)) (this->*k.control)(false);
  }
}

// ---- drive controls, forwarded to the machine ----

namespace {
void forward_control(const ObjRef& root, std::string_view message, bool on) {
  if (root) root->broadcast(message, on);
}
}  // namespace

void constructor::Rool(bool on) {
  if (shop_) shop_->set_driving(on);
  forward_control(root_obj, msg::Forward, on);
}
void constructor::RoolBack(bool on) {
  if (shop_) shop_->set_driving(on);
  forward_control(root_obj, msg::Backward, on);
}
void constructor::TurnLeft(bool on) { forward_control(root_obj, msg::Left, on); }
void constructor::TurnRight(bool on) { forward_control(root_obj, msg::Right, on); }
void constructor::FunUp(bool on) { forward_control(root_obj, msg::Raise, on); }
void constructor::FunDowm(bool on) { forward_control(root_obj, msg::Lower, on); }
void constructor::TFire(bool on) { forward_control(root_obj, msg::FireHeld, on); }
void constructor::FireEnd(bool on) { forward_control(root_obj, msg::FireAltHeld, on); }

}  // namespace gy
