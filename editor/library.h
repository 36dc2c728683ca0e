#pragma once
// The editor's machine library, beside `constructor` on the main camera object: the save dialog,
// the picture beside each file, the load list, deleting, and the editor's side of the shared list
// and of publishing.
#include <string>
#include <string_view>
#include <vector>

#include "model/catalogue/scene_names.h"
#include "model/nrbf/machine.h"
#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct library : ComponentOf<library>, EditorPart {
  GY_COMPONENT_NAME("library")

  // ---- configured in the scene ----
  ObjRef load_button;  // one entry of the load list

  // ---- working state ----
  std::string car_name = std::string(machine_name::WorkingCopy);  // the name the next save uses
  bool send_to_base = false;      // the next save is published

  // Found at creation.
  ObjRef save_gui, input, buttons_scroll, save_renamed, save_renamed_text, ban_send_mess, ban_twenty_window, bay_send_window, sender_input_window;

  static void handlers(Handlers<library>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  // Binds to the editor and finds the windows; the editor calls it before its start-up.
  void bind(constructor& editor);

  // ---- saving ----
  void Save(bool send);
  void EnterEnded();
  void CenselSave();
  Routine CaptureScren();
  void SaveCar();
  Routine HideSaveRenamed();

  // ---- the load list ----
  void Load();
  void Remove(const std::string& name);
  void CenselLoad();

  // ---- the shared list ----
  void OpenUsersMechs();
  void CloseUserMecs();
  void LeftPage();
  void RightPage();
  void SortByRating();
  void SortByDate();
  void AlreadyCloseMess();

  // ---- publishing ----
  void SendApparatButton();
  void BanControl(bool allowed);
  void CloseTwentyBan();
  void BanSendOk();
  void BanSendRemove();
  void CanselSendApparat();
  void BaySendApparat();
  void StateInput();
  void SendMech();

 private:
  std::vector<nrbf::CustomButton> capture_buttons() const;
  // The name the player typed, when the save goes under another one (set until it is written).
  std::string typed_name_;
  void delete_entries();
  // Sends a shared-list message to the online controller while the list is open.
  void forward(std::string_view message);
};

}  // namespace gy
