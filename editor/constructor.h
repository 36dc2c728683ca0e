#pragma once
// The editor controller: one component on the main camera object. It binds itself to the
// interface and the other controllers when it is created, builds the block palette, restores a
// machine into the scene with the `Loading` routine, and then runs the editor: its one `state`
// field says what the editor is doing, and every operation asks the state table
// (editor/editor_state.h) first. Other components reach its operations by named messages
// (editor/messages.h).
//
// Its siblings on the same object carry the rest of the editor, each with its own fields and
// handlers: `shop` (money, unlocking, fuel), `painter`, `library` (saving, loading, publishing)
// and `menus`. The controller binds them at its creation and calls them for the steps of start-up
// and of the frame that are theirs, so the order of those steps does not depend on the order of
// the components.
//
// Its operations are spread over several sources by concern:
//   constructor.cpp         creation, the palette, loading, first-start help
//   constructor_input.cpp   the per-frame work, picking, the press guard, the camera target
//   constructor_build.cpp   selecting, previews, turning, placing, removing, the foreign-block flag
//   constructor_play.cpp    the switch into play, leaving it, play mode's frame work
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/nrbf/machine.h"
#include "platform/core/component.h"
#include "platform/physics/physics_types.h"
#include "platform/render/material.h"

namespace gy {

namespace ui {
struct Picture;
}

class Services;
class PaintAccess;
class RenderPaint;
struct MeshRenderer;
struct shop;
struct painter;
struct library;
struct menus;
struct undo_history;
struct mirror_building;
struct button_editor;

struct constructor : ComponentOf<constructor> {
  GY_COMPONENT_NAME("constructor")

  // ---- configured in the scene ----
  std::vector<ObjRef> objs;      // the block catalogue, in catalogue order
  ObjRef button_example;         // one palette button
  ObjRef custom_button;          // one custom control button
  std::string root_material = "root";  // the root body's plain material (its material at start)
  std::string start_sound;
  std::string fari_on_texture, fari_off_texture;
  int share_text_id = 3, build_text_id = 1, destroy_text_id = 2, building_text_id = 24, destroing_text_id = 25,
      zooming_id = 26, back_text_id = 27;

  // ---- working state ----
  std::string state = "null";
  std::string old_state = "null";
  bool fari_state = true;
  bool can_build_ban = false;  // a block of another device is on the machine
  bool can_create = false;     // the preview's overlap verdict
  Quat inst_rotation = identity_quat();
  int custom_buttons_count = 0;
  Vec2 temp_button_pos{0};
  bool capturing = false;      // a save or share picture is being taken

  ObjRef obj;              // the selected template
  ObjRef obj_priwiev;      // its preview template
  ObjRef prewiev_object;   // the preview in the scene, if any
  ObjRef temp_obj;         // the block chosen for removal
  ObjRef temp_hit_obj;     // the anchor under the preview; in removal, the object hit
  int obj_index = 0;
  std::vector<ObjRef> all_buttons;  // palette buttons by catalogue index

  // The highlighted renderers of the block chosen for removal, their materials and colours
  // before the highlight.
  std::vector<ObjRef> renders;  // the objects whose renderer is highlighted
  std::vector<MaterialPtr> start_materials;
  std::vector<Color> startColor;

  std::string share_text, build_text, destroy_text, building_text, destroing_text, zooming_text, back_text;

  // Found at creation.
  ObjRef ads, analit, local, orbit_cam, root_gui, firebase_manager, root_obj;
  std::string device_id;
  ObjRef help_q_winndow, recenter_button, recenter_button_text, recenter_help, constructor_gui, obj_image,
      build_del_text, button_state_text, mes, scroll, remove_all_button, remove_all_q, build_natification,
      play_button, rotten_button, rot_button, tilt_button, menu_button, del_help, colors_button, rate_q, gold_obj, game_gui,
      time_slider, fari_button, load_gui, load_mech_error, menu, controls_q, create_button_menu, create_button_ready,
      create_button_select_obj, change_boj_rot_help, delete_button_help, select_ico_window, delay_select_obj_menu,
      delay_control, delay_text, delay_scroll, doing_text, doing_scroll, new_help_window, wats_new, color_paint,
      not_yet_notice, place_help;
  std::vector<ObjRef> all_catigories;  // the seven palette lists

  static void handlers(Handlers<constructor>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;

  // ---- the state table ----
  // Whether the operation acts in the current state.
  bool accepts(std::string_view operation) const;
  // Moves to `to` after `operation`; a move the table does not list is logged and counted.
  void enter(std::string_view operation, std::string_view to);
  int unlisted_moves = 0;

  // ---- the siblings (null when the object lacks one) ----
  shop* shop_part() const { return shop_; }
  painter* painter_part() const { return painter_; }
  library* library_part() const { return library_; }
  menus* menus_part() const { return menus_; }
  undo_history* undo_part() const { return undo_; }
  mirror_building* mirror_part() const { return mirror_; }
  button_editor* button_editor_part() const { return button_editor_; }
  // Finds the siblings and binds each to the editor; done at creation.
  void bind_siblings();

  // ---- start-up and loading ----
  Routine GetText();
  Routine CreateButtons();
  Routine mov();
  // Loads the machine `name` of the saves folder, or the file `from` when one is given (a machine
  // opened from outside the game, shown under `name`).
  Routine Loading(std::string name, std::filesystem::path from = {});
  // The machine of an editor start: a file the game was asked to open, else the working copy.
  void load_at_start();
  void LoadingMessage(const std::string& name) { start_routine(Loading(name)); }
  void Help_q_Yes();
  void Help_q_No();
  void CloseNewHelps();
  void PonMes();
  void QuitGame();
  // Notices that only close.
  void CloseWatsNew();
  void CloseLoadError();
  void CloseNotYet();
  // Tells the player that what they asked for is still to come in the game (no service or part
  // answers it yet), so no button is a silent dead end.
  void not_yet();
  // Build and the turn buttons without a preview: a hint says to tap an anchor first.
  void hint_pick_an_anchor();
  Routine hide_place_help(int shown);
  int place_help_shown_ = 0;

  // ---- input and camera ----
  void RecenterCamera();

  // ---- placing and removing ----
  void Changeobj(int index);
  void CanCreate(bool ok);
  void rotate();
  void rotate_ten();
  void rotatex_ten();
  void Create();
  void destr();
  void RenoveQ();
  void RemoveAll();
  void RemoveAllCansel();
  void BuildNatification();
  void CloseBuildNatification();
  void RemoveBuildNatification();
  Routine CheckBuildBan();
  // Removes every block but the root's own anchors and gives the root its plain material back.
  void clear_machine();
  // The same as an edit the player can undo (remove-all, removing another player's machine).
  void clear_machine_as_edit();
  // A copy of a catalogue block on an anchor, as the player places it (the mirror places with it).
  SceneObject* place_block(SceneObject& templ, SceneObject* anchor, Quat rotation);
  void destroy_preview();

  // ---- play ----
  void StartGame();
  void ReloadLevel();
  void FariOnOff();
  void DisableGameGui();

  // ---- forwarded drive controls (they also start and stop the fuel drain) ----
  void Rool(bool on);
  void RoolBack(bool on);
  void TurnLeft(bool on);
  void TurnRight(bool on);
  void FunUp(bool on);
  void FunDowm(bool on);
  void TFire(bool on);
  void FireEnd(bool on);

  // The machine's colours and materials on the renderer (set at creation).
  PaintAccess* paint = nullptr;
  RenderPaint* render_paint() const { return render_paint_.get(); }

  // ---- shared by the siblings ----
  Services& services() const;
  std::string general_text(int index) const;
  std::string unit_name(int index) const;
  std::string obj_help_text(int index) const;
  void analytics(const std::string& category, const std::string& event);

  // ---- picking (public for tests and the later editing steps) ----
  // The object under a screen point (pixels, origin bottom-left), by a ray from the editor
  // camera; nothing when the ray hits nothing.
  SceneObject* pick(Vec2 screen, float max_distance = kInfinity, uint32_t layer_mask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::Collide) const;
  // A hit belongs to the machine when its top-most ancestor is the root body named "root".
  static bool belongs_to_machine(const SceneObject* o);
  // The editor panel's press guard is held.
  bool guard_down() const;
  // What a tap on an anchor does in "constructor": the selected block's preview on it (tools that
  // build machines use it for anchors that no single view can reach).
  void show_preview_on(SceneObject* anchor);
  // The presses of this frame that may pick: the mouse's left press and the touches that began,
  // each with its pointer's guard, and the number of fingers on the screen.
  struct Press {
    Vec2 position;
    bool panel_guard;   // the editor panel's press guard is held
    bool on_interface;  // the press began on an interface control
    bool touch;
  };
  std::vector<Press> presses() const;
  int finger_count() const;

 private:
  // The history puts back what an edit changed, with the editor's own steps.
  friend struct undo_history;
  void find_objects();
  // Restore rule 4: custom buttons from the record.
  void restore_buttons(const nrbf::machine& m);

  // Per-frame work.
  void constructor_input();
  void destroy_input();
  void recenter_input();
  void game_frame();

  // Placing and removing.
  void choose_for_removal(SceneObject* h);
  void PaintForDestroy(SceneObject* block);
  void ClearPaint();
  void recheck_custom_buttons();
  Routine recheck_after_removal();
  void turn_preview(float degrees, Vec3 axis);

  std::shared_ptr<RenderPaint> render_paint_;
  int loading_generation_ = 0;
  shop* shop_ = nullptr;
  painter* painter_ = nullptr;
  library* library_ = nullptr;
  menus* menus_ = nullptr;
  undo_history* undo_ = nullptr;
  mirror_building* mirror_ = nullptr;
  button_editor* button_editor_ = nullptr;
};

}  // namespace gy
