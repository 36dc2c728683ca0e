// The editor's periphery: the menu, the settings window, the selected block's description, the
// share menu with its screenshot, and the links that leave the game.
#include "editor/constructor.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"

namespace gy {

namespace {
constexpr int kShareQuality = 90;
}

// The state string decides which window may act. The menu opens from "constructor" alone, so a tap
// while another window holds the state does nothing.
void constructor::OpemMenu() {
  if (state != "constructor") return;
  show(menu);
  state = "menu";
}

void constructor::CloseMenu() {
  if (state != "menu") return;
  hide(menu);
  state = "constructor";
}

void constructor::OpenGraphics() {
  state = "graphics";
  show(graphics_window);
  hide(menu);
}

// Closing goes back to the bare editor and not to the menu, which OpenGraphics has already hidden.
void constructor::CloseGraphics() {
  state = "constructor";
  hide(graphics_window);
}

void constructor::OpenObjHelp() {
  if (state != "constructor" || !prewiev_object) return;
  show(obj_help);
  state = "obj_help";
  const auto* mi = prewiev_object->get<menu_image>();
  // A preview without a menu_image asks for the text of id -1.
  set_text(obj_help_tet.get(), obj_help_text(mi ? mi->my_id : -1));
}

void constructor::CloseObjHelp() {
  hide(obj_help);
  state = "constructor";
}

void constructor::OpenShareMenu() { show(share_menu); }
void constructor::CloseShareMenu() { hide(share_menu); }

void constructor::ShareImage() {
  // capturing_ is shared with the save dialog, whose EnterEnded and CenselSave also check it, so a
  // share already running keeps a save from starting its own capture.
  if (capturing_ || !root_gui || !root_gui->active_self()) return;
  start_routine(CaptureAndShare());
}

Routine constructor::CaptureAndShare() {
  capturing_ = true;
  hide(root_gui);
  // The interface was hidden just above, and waiting for the end of the frame lets a frame without
  // it be drawn before the renderer is read.
  co_await end_of_frame();
  if (Renderer* r = Renderer::of(scene())) {
    std::string error;
    const std::vector<uint8_t> jpeg = encode_jpeg(r->capture(false), kShareQuality, &error);
    // The caption, then the message: the link to the game's store page.
    if (jpeg.empty() || !services().share_picture(jpeg, share_text + "\n" + store_url))
      services().log("cannot share the screenshot" + (error.empty() ? std::string() : ": " + error));
  }
  // Reached after a failed encoding or share as well, so the interface comes back and capturing_
  // is released in those cases too.
  show(root_gui);
  capturing_ = false;
}

void constructor::RateGame() {
  hide(rate_q);
  services().open_url(store_url);
}
void constructor::OpenSite() { services().open_mail(support_mail); }
void constructor::OpenRulezz() { services().open_url(rules_url); }

}  // namespace gy
