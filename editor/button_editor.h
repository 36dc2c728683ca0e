#pragma once
// The editor's making of custom control buttons and work/pause cycles, beside `constructor` on
// the main camera object: the control-button menu, the four steps of a new button (place it on
// the controls panel, bind parts by tapping them, flip their directions while arrows show them,
// choose an icon), cancelling, deleting buttons, and the work/pause dialog of a mechanism.
//
// Every change to a button is one operation below (place, bind, flip, icon, delete, delay), so a
// history of edits can record and replay them one by one. The button itself
// (`custom_button_component`) keeps what the player chose.
#include <string>
#include <vector>

#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

namespace nrbf {
struct machine;
}
struct custom_button_component;

struct button_editor : ComponentOf<button_editor>, EditorPart {
  GY_COMPONENT_NAME("button_editor")

  // Found when bound.
  ObjRef bindings_notice;

  static void handlers(Handlers<button_editor>& h);
  void on_create() override;
  void bind(constructor& editor);
  void update(float dt) override;

  // ---- the menu ----
  void Controlsq();
  void CloseButtonsMenu();

  // ---- a new button ----
  void CreateButton();
  void CreateButtonReady();
  void SelectObjsReady();
  void ChangeObjRotReady();
  void SelectIcoReady(int index);
  void CanselCreateButton();

  // ---- deleting ----
  void DeleteButton();
  void DeletButtonReady();

  // ---- work and pause ----
  void OpenDelayDialog();
  void OpenDelayControl();
  void DelayControlReady();
  void CanselDelay();
  void CloseBindingsNotice();

  // ---- the edits, one operation each ----
  // Puts the new button at a point of the controls panel (its local units, from its pivot); an
  // earlier new button goes.
  SceneObject* place_button(Vec2 panel_point);
  // Binds a part to the new button, or unbinds it when it is bound.
  void bind_part(SceneObject* part);
  // Flips the direction of a part bound to the new button.
  void flip_direction(SceneObject* part);
  // Gives the new button its icon and finishes it.
  void set_icon(int index);
  // Deletes a button: its parts are given back their own controls.
  void delete_button(SceneObject* button);
  // Gives a mechanism block a work/pause cycle (seconds; work 0 means no pauses).
  void set_delay(SceneObject* mechanism, float pause, float work);

  // The part a tap on `hit` binds while binding (nothing when it binds none): moving parts,
  // nozzles and weapons, also through the sub-object or the block that was hit.
  SceneObject* bindable_part(SceneObject* hit) const;
  // What a tap at a screen point binds; a moving part only (choosing directions and delays).
  SceneObject* pick_part(Vec2 screen) const;
  SceneObject* moving_part(Vec2 screen) const;
  // The custom buttons of the controls panel, in hierarchy order.
  std::vector<custom_button_component*> buttons() const;
  custom_button_component* new_button() const;

  // The delay texts: a bar value 0..1 as the dialog shows it (0.35 shows "3.5").
  static std::string delay_text(float bar);
  static std::string duration_text(float bar);

  // Restores the buttons of a machine record (the editor's restore rule for buttons). Bindings
  // that name no part of the machine, directions other than -1 and 1, and bindings beyond the
  // parts of the button are dropped; the player is told so.
  void restore(const nrbf::machine& m);
  // Why the last restore dropped bindings, one line each (empty when it dropped none).
  std::vector<std::string> dropped;

 private:
  void place_input();
  void bind_input();
  void direction_input();
  void delay_input();
  void delay_frame();
  void flash(const ObjRef& window);
  void fixed_controls(bool interactable);
};

}  // namespace gy
