#pragma once
// The editor controller: one component on the main camera object. It binds itself to the
// interface and the other controllers when it is created, builds the block palette, and restores
// a machine into the scene with the `Loading` routine. Other components reach its operations by
// named messages ("Changeobj", "Loading", ...).
#include <cstdint>
#include <string>
#include <vector>

#include "model/nrbf/machine.h"
#include "platform/core/component.h"

namespace gy {

class Services;
class PaintAccess;

struct constructor : ComponentOf<constructor> {
  GY_COMPONENT_NAME("constructor")

  // ---- configured in the scene ----
  std::vector<ObjRef> objs;      // the block catalogue, in catalogue order
  ObjRef button_example;         // one palette button
  ObjRef load_button;            // one entry of the load list
  ObjRef custom_button;          // one custom control button
  std::string root_material = "root";  // the root body's plain material
  std::string start_sound;
  std::string text_palette;
  std::string fari_on_texture, fari_off_texture;
  int fuel_remove_time = 2000;      // milliseconds drained per second of driving (int64 in spirit)
  int fuel_recovery_time = 600000;  // the full tank in milliseconds
  int share_text_id = 3, build_text_id = 1, destroy_text_id = 2, building_text_id = 24, destroing_text_id = 25,
      zooming_id = 26, back_text_id = 27;

  // ---- working state ----
  std::string state = "null";
  std::string old_state = "null";
  Color color_p{0, 1, 0, 1};
  float old_a_value = 1;
  bool fari_state = true;
  int gold = 0;
  int64_t fuel = 0;
  bool inf_fuel = false;
  bool need_timer = false;
  float temp_time = 0;
  int temp_cost = 0;
  int temp_bay_item_index = -1;
  std::string temp_load_mech_with_silver;
  bool can_build_ban = false;  // a block of another device is on the machine
  std::string car_name = "temp";

  ObjRef obj;              // the selected template
  ObjRef obj_priwiev;      // its preview template
  ObjRef prewiev_object;   // the preview in the scene, if any
  int obj_index = 0;
  std::vector<ObjRef> all_buttons;  // palette buttons by catalogue index

  std::string share_text, build_text, destroy_text, building_text, destroing_text, zooming_text, back_text;

  // Found at creation.
  ObjRef ads, analit, local, orbit_cam, billing, root_gui, firebase_manager, root_obj;
  std::string device_id;
  ObjRef help_q_winndow, has_not_ad, recenter_button, recenter_button_text, recenter_help, constructor_gui,
      obj_image, build_del_text, button_state_text, mes, scroll, obj_help, obj_help_tet, remove_all_button,
      remove_all_q, build_natification, ban_send_mess, ban_twenty_window, play_button, rotten_button, rot_button,
      menu_button, del_help, colors_button, rate_q, graphics_window, ind_constructor, ind_controls, gold_obj, gold_vis,
      bay_item_window, true_bay_silver_skin, no_silver_skin, no_money_window, shop_window, game_gui, time_slider,
      money_effect, fari_button, save_gui, input, load_gui, buttons_scroll, load_mech_error, menu, controls_q,
      create_button_menu, create_button_ready, create_button_select_obj, change_boj_rot_help, delete_button_help,
      select_ico_window, delay_select_obj_menu, delay_control, delay_text, delay_scroll, doing_text, doing_scroll,
      share_menu, new_help_window, wats_new, offer_window, offet_cost, bay_send_window, sender_input_window,
      color_paint, palette, color_buttons, palette_img, color_r, color_g, color_b, color_a, col_ind, main_color_ind,
      fuel_shop_window;
  std::vector<ObjRef> all_catigories;  // the seven palette lists

  constructor();
  void fields(FieldVisitor& f) override;
  void on_create() override;

  // ---- operations ----
  Routine GetText();
  Routine CreateButtons();
  Routine mov();
  Routine Loading(std::string name);
  void LoadingMessage(const std::string& name) { start_routine(Loading(name)); }
  void Help_q_Yes();
  void Help_q_No();
  void CloseNewHelps();
  void PonMes();
  void QuitGame();
  void Changeobj(int index);
  void UpdateMoney();
  void GetFuel();
  void BayNoSilverOnLoad();
  void CanselNoSilverLoad();

  // The machine's colours and materials; set by the game when a renderer exists.
  PaintAccess* paint = nullptr;

 private:
  void find_objects();
  Services& services() const;
  std::string general_text(int index) const;
  std::string unit_name(int index) const;
  void destroy_preview();
  // Restore rule 4: custom buttons from the record.
  void restore_buttons(const nrbf::machine& m);
};

void register_editor_components(ComponentRegistry& r);

}  // namespace gy
