#pragma once
// The editor controller: one component on the main camera object. It binds itself to the
// interface and the other controllers when it is created, builds the block palette, restores a
// machine into the scene with the `Loading` routine, and then runs the editor: its one `state`
// field says what the editor is doing, and every operation checks it first. Other components
// reach its operations by named messages ("Changeobj", "Loading", "Create", ...).
//
// The operations are spread over several sources by concern:
//   constructor.cpp         creation, the palette, loading, first-start help
//   constructor_input.cpp   the per-frame work, picking, the press guard, the camera target
//   constructor_build.cpp   selecting, previews, turning, placing, removing, the foreign-block flag
//   constructor_save.cpp    saving, the machine library, the shared list and publishing
//   constructor_paint.cpp   painting and the material pool
//   constructor_money.cpp   money, unlocking, the silver set, the offer, fuel
//   constructor_menu.cpp    the menu, settings window, block description, share and links
//   constructor_play.cpp    the switch into play, leaving it, play mode's frame work
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

struct constructor : ComponentOf<constructor> {
  GY_COMPONENT_NAME("constructor")

  // ---- configured in the scene ----
  std::vector<ObjRef> objs;      // the block catalogue, in catalogue order
  ObjRef button_example;         // one palette button
  ObjRef load_button;            // one entry of the load list
  ObjRef custom_button;          // one custom control button
  std::string root_material = "root";  // the root body's plain material (its material at start)
  std::string start_sound;
  std::string text_palette = "paint_palette";  // sprite name of the colour palette picture
  std::string fari_on_texture, fari_off_texture;
  int fuel_remove_time = 2000;      // [ms] drained per second of driving
  int fuel_recovery_time = 600000;  // [ms] the full tank
  int share_text_id = 3, build_text_id = 1, destroy_text_id = 2, building_text_id = 24, destroing_text_id = 25,
      zooming_id = 26, back_text_id = 27;
  // Addresses that leave the game: the store page (also the share message), the support mail
  // and the rules page.
  std::string store_url = "https://gearyard.game/store";
  std::string support_mail = "support@gearyard.game";
  std::string rules_url = "https://gearyard.game/rules";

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
  int temp_bay_item_index = 0;
  std::string temp_load_mech_with_silver;
  std::string offer_cost_string;
  bool can_build_ban = false;  // a block of another device is on the machine
  bool can_create = false;     // the preview's overlap verdict
  Quat inst_rotation = identity_quat();
  std::string car_name = "temp";
  bool send_to_base = false;
  int custom_buttons_count = 0;
  Vec2 temp_button_pos{0};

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

  // The shared plain materials of painted and loaded blocks.
  std::vector<MaterialPtr> paint_materials;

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
  void update(float dt) override;

  // ---- start-up and loading ----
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
  // Notices that only close.
  void CloseWatsNew();
  void CloseLoadError();
  void CloseHasNotAd();
  void RateNo();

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

  // ---- saving and the library ----
  void Save(bool send);
  void EnterEnded();
  void CenselSave();
  Routine CaptureScren();
  void SaveCar();
  void Load();
  void Remove(const std::string& name);
  void CenselLoad();
  void OpenUsersMechs();
  void CloseUserMecs();
  void LeftPage();
  void RightPage();
  void SortByRating();
  void SortByDate();
  void AlreadyCloseMess();
  void SendApparatButton();
  void BanControl(bool allowed);
  void CloseTwentyBan();
  void BanSendOk();
  void BanSendRemove();
  void CanselSendApparat();
  void BaySendApparat();
  void StateInput();
  void SendMech();

  // ---- painting ----
  void OpenColorPaint();
  void CloseColorPaint();
  void SetColor(const Arg& button);
  void OpenPalette();
  void ClosePalette();
  void PickColor();
  void Setblack();
  MaterialPtr CheckAwelableMaterial(MaterialPtr m);
  // Paints the block of a pick that belongs to the machine.
  void paint_pick(SceneObject* h);

  // ---- money, unlocking and fuel ----
  void UpdateMoney();
  void AddMoney(int amount);
  void TakeMoney(int amount);
  void TrueBayItem();
  void CanselTrueBayItem();
  void CanselNoMoney();
  void OpenShop();
  void CloseShop();
  void TrueBayGold(const std::string& offer);
  void TrueGetFreeGold();
  void GetMoneyBack();
  void BayNoSilverOnLoad();
  void TrueBaySilverSkin();
  void CanselBaySilverSkin();
  void UnlockSilverSkin();
  void CanselNoSilverLoad();
  void OfferCost(const std::string& text);
  void TrueGetOffer();
  void CanselOffer();
  void GetOffer();
  void GetFuel();
  void GetInfFuelTrue();
  void FuelGetInf();
  void FuelGetFree();
  void CloseFuelWindow();
  void AdError();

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

  // ---- menus and help ----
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
  void OpenSite();
  void OpenRulezz();

  // The machine's colours and materials on the renderer (set at creation).
  PaintAccess* paint = nullptr;

  // ---- picking (public for tests and the later editing steps) ----
  // The object under a screen point (pixels, origin bottom-left), by a ray from the editor
  // camera; nothing when the ray hits nothing.
  SceneObject* pick(Vec2 screen, float max_distance = kInfinity, uint32_t layer_mask = kAllLayers) const;
  // A hit belongs to the machine when its top-most ancestor is the root body named "root".
  static bool belongs_to_machine(const SceneObject* o);
  // The editor panel's press guard is held.
  bool guard_down() const;
  // What a tap on an anchor does in "constructor": the selected block's preview on it (tools that
  // build machines use it for anchors that no single view can reach).
  void show_preview_on(SceneObject* anchor);

 private:
  void find_objects();
  Services& services() const;
  std::string general_text(int index) const;
  std::string unit_name(int index) const;
  std::string obj_help_text(int index) const;
  void destroy_preview();
  // Restore rule 4: custom buttons from the record.
  void restore_buttons(const nrbf::machine& m);

  // Per-frame work.
  void fuel_clock(float dt);
  void constructor_input();
  void destroy_input();
  void recenter_input();
  void color_paint_input();
  void color_paint_frame();
  void game_frame();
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

  // Placing and removing.
  void choose_for_removal(SceneObject* h);
  void PaintForDestroy(SceneObject* block);
  void ClearPaint();
  void clear_machine();
  void recheck_custom_buttons();
  Routine recheck_after_removal();
  void turn_preview(float degrees, Vec3 axis);

  // Fuel and money.
  void store_fuel();
  void set_fuel_gauges();
  void add_stored_money(int64_t delta);
  void unlock_entry(size_t index);
  void analytics(const std::string& category, const std::string& event);

  // Saving.
  std::vector<nrbf::CustomButton> capture_buttons() const;
  void delete_entries();

  // Painting: the colour palette's pixels (the sprite `text_palette`, made when the scene has none).
  void prepare_palette();
  std::shared_ptr<const ui::Picture> palette_picture_;

  std::shared_ptr<RenderPaint> render_paint_;
  bool capturing_ = false;     // a save or share picture is being taken
  int loading_generation_ = 0;
};

void register_editor_components(ComponentRegistry& r);

}  // namespace gy
