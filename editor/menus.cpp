/*
 * Shows and hides the editor's side windows in step with the editor's state, and hands sharing,
 * rating, mail and rules requests to the platform services. bind has to run before the window
 * handlers, since it supplies both the editor behind ed() and the windows. The share menu and the
 * rating question are plain overlays that leave the state alone.
 */
#include "editor/menus.h"

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"

namespace gy {

namespace {
constexpr int kShareQuality = 90;
}  // namespace

namespace es = editor_state;

void menus::handlers(Handlers<menus>& h) {
  h.on(msg::OpenMenu, &menus::OpemMenu);
  h.on(msg::CloseMenu, &menus::CloseMenu);
  h.on(msg::OpenSettings, &menus::OpenGraphics);
  h.on(msg::CloseSettings, &menus::CloseGraphics);
  h.on(msg::OpenBlockHelp, &menus::OpenObjHelp);
  h.on(msg::CloseBlockHelp, &menus::CloseObjHelp);
  h.on(msg::OpenShareMenu, &menus::OpenShareMenu);
  h.on(msg::CloseShareMenu, &menus::CloseShareMenu);
  h.on(msg::SharePicture, &menus::ShareImage);
  h.on(msg::RateGame, &menus::RateGame);
  h.on(msg::RateLater, &menus::RateNo);
  h.on(msg::OpenSupportMail, &menus::OpenSite);
  h.on(msg::OpenRules, &menus::OpenRulezz);
}

void menus::fields(FieldVisitor& f) {
  f("store_url", store_url);
  f("support_mail", support_mail);
  f("rules_url", rules_url);
}

void menus::on_create() { join_editor(*this); }

void menus::bind(constructor& editor) {
  editor_ = &editor;
  SceneObject* gui = editor.root_gui.get();
  auto at = [&](std::string_view path) { return find_below(gui, path); };
  graphics_window = at(ui_path::Settings);
  obj_help = at(ui_path::BlockHelp);
  obj_help_tet = at(ui_path::BlockHelpText);
  share_menu = at(ui_path::ShareMenu);
}

void menus::OpemMenu() {
  if (!ed().accepts(msg::OpenMenu)) return;
  show(ed().menu);
  ed().enter(msg::OpenMenu, es::Menu);
}

void menus::CloseMenu() {
  if (!ed().accepts(msg::CloseMenu)) return;
  hide(ed().menu);
  ed().enter(msg::CloseMenu, es::Building);
}

void menus::OpenGraphics() {
  ed().enter(msg::OpenSettings, es::Settings);
  show(graphics_window);
  // Settings take the menu's place. Closing them later leads to building, not back to the menu.
  hide(ed().menu);
}

void menus::CloseGraphics() {
  ed().enter(msg::CloseSettings, es::Building);
  hide(graphics_window);
}

void menus::OpenObjHelp() {
  // The selected block's description, also before its preview stands on an anchor.
  SceneObject* shown = ed().prewiev_object ? ed().prewiev_object.get() : ed().obj.get();
  // With neither a preview nor a selected block there is nothing to describe, so the state stays
  // as it was.
  if (!ed().accepts(msg::OpenBlockHelp) || !shown) return;
  show(obj_help);
  ed().enter(msg::OpenBlockHelp, es::BlockHelp);
  const auto* mi = shown->get<menu_image>();
  set_text(obj_help_tet.get(), ed().obj_help_text(mi ? mi->my_id : -1));
}

void menus::CloseObjHelp() {
  hide(obj_help);
  ed().enter(msg::CloseBlockHelp, es::Building);
}

void menus::OpenShareMenu() { show(share_menu); }
void menus::CloseShareMenu() { hide(share_menu); }

void menus::ShareImage() {
  // The routine ends by showing the interface, so it must not start while another capture runs or
  // while the interface is hidden for some other reason.
  if (ed().capturing || !ed().root_gui || !ed().root_gui->active_self()) return;
  start_routine(CaptureAndShare());
}

Routine menus::CaptureAndShare() {
  ed().capturing = true;
  hide(ed().root_gui);
  // The interface is hidden first and the frame is left to finish, so that the picture shows the
  // scene without it.
  co_await end_of_frame();
  if (Renderer* r = Renderer::of(scene())) {
    std::string error;
    const std::vector<uint8_t> jpeg = encode_jpeg(r->capture(false), kShareQuality, &error);
    // The caption, then the message: the link to the game's store page.
    if (jpeg.empty() || !ed().services().share_picture(jpeg, ed().share_text + "\n" + store_url))
      ed().services().log("cannot share the screenshot" + (error.empty() ? std::string() : ": " + error));
  }
  // Reached also without a renderer or after a failed share. Otherwise the interface would stay
  // hidden and capturing would block the next picture.
  show(ed().root_gui);
  ed().capturing = false;
}

void menus::RateGame() {
  hide(ed().rate_q);
  ed().services().open_url(store_url);
}
void menus::RateNo() { hide(ed().rate_q); }
void menus::OpenSite() { ed().services().open_mail(support_mail); }
void menus::OpenRulezz() { ed().services().open_url(rules_url); }

}  // namespace gy
