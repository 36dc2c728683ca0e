#pragma once
// The editor's periphery, beside `constructor` on the main camera object: the menu, the settings
// window, the selected block's description, the share menu with its screenshot, the rating
// question and the links that leave the game.
#include <string>

#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct menus : ComponentOf<menus>, EditorPart {
  GY_COMPONENT_NAME("menus")

  // ---- configured in the scene ----
  // Addresses that leave the game: the store page (also the share message), the support mail
  // and the rules page.
  std::string store_url = "https://gearyard.game/store";
  std::string support_mail = "support@gearyard.game";
  std::string rules_url = "https://gearyard.game/rules";

  // Found at creation.
  ObjRef graphics_window, obj_help, obj_help_tet, share_menu;

  static void handlers(Handlers<menus>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  // Binds to the editor and finds the windows; the editor calls it before its start-up.
  void bind(constructor& editor);

  void OpemMenu();
  void CloseMenu();
  void OpenGraphics();
  void CloseGraphics();
  void OpenObjHelp();
  void CloseObjHelp();
  void OpenShareMenu();
  void CloseShareMenu();
  void ShareImage();
  Routine CaptureAndShare();
  void RateGame();
  void RateNo();
  void OpenSite();
  void OpenRulezz();
};

}  // namespace gy
