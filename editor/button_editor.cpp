/*
 * Runs the making and deleting of custom control buttons and the setting of work/pause cycles as
 * steps of the editor's one state string. Messages from the windows move the state through
 * enter(), and update() reads it each frame to decide what a press outside the interface does.
 * Between steps the unfinished button, or the moving part picked for a delay, is held in the
 * editor's shared temp_obj, so each flow clears it at its end. Parts, directions and icon go to
 * the button as messages, and the button stores them. restore() takes another path: it rebuilds
 * the buttons from a machine record and filters the bindings first.
 */
#include "editor/button_editor.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "editor/undo.h"
#include "machine/custom_button.h"
#include "machine/messages.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "model/nrbf/machine.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"

namespace gy {

namespace es = editor_state;

void button_editor::handlers(Handlers<button_editor>& h) {
  h.on(msg::OpenControlsMenu, &button_editor::Controlsq);
  h.on(msg::CloseControlsMenu, &button_editor::CloseButtonsMenu);
  h.on(msg::NewButton, &button_editor::CreateButton);
  h.on(msg::NewButtonPlaced, &button_editor::CreateButtonReady);
  h.on(msg::PartsBound, &button_editor::SelectObjsReady);
  h.on(msg::DirectionsChosen, &button_editor::ChangeObjRotReady);
  h.on(msg::IconChosen, &button_editor::SelectIcoReady);
  h.on(msg::CancelNewButton, &button_editor::CanselCreateButton);
  h.on(msg::DeleteButtons, &button_editor::DeleteButton);
  h.on(msg::DeleteButtonsDone, &button_editor::DeletButtonReady);
  h.on(msg::OpenDelay, &button_editor::OpenDelayDialog);
  h.on(msg::DelayPartPicked, &button_editor::OpenDelayControl);
  h.on(msg::DelayDone, &button_editor::DelayControlReady);
  h.on(msg::CancelDelay, &button_editor::CanselDelay);
  h.on(msg::CloseBindingsNotice, &button_editor::CloseBindingsNotice);
}

void button_editor::on_create() { join_editor(*this); }

void button_editor::CloseBindingsNotice() { hide(bindings_notice); }

// Runs from constructor::bind_siblings(), after find_objects() has set root_gui; called earlier,
// the notice would be looked up below nothing.
void button_editor::bind(constructor& editor) {
  editor_ = &editor;
  SceneObject* gui = editor.root_gui.get();
  bindings_notice = find_below(gui, ui_path::BindingsNotice);
}

// Builds a fresh list on each call, so callers can remove buttons while they walk it. A button
// already marked for removal is left out, so it gets no further messages from here.
std::vector<custom_button_component*> button_editor::buttons() const {
  if (!bound() || !ed().game_gui) return {};
  std::vector<custom_button_component*> out;
  for (auto* b : ed().game_gui->get_all_in_children<custom_button_component>(true))
    if (!b->object()->removal_pending()) out.push_back(b);
  return out;
}

// Null until a button is placed, which is how the later steps tell that there is nothing to
// finish. temp_obj is shared with the delay flow, where it holds a moving part instead.
custom_button_component* button_editor::new_button() const {
  if (!bound() || !ed().temp_obj) return nullptr;
  return ed().temp_obj->get<custom_button_component>();
}

void button_editor::fixed_controls(bool on) {
  if (!ed().game_gui) return;
  // While custom buttons are placed or deleted the panel shows, its own controls greyed: a tap on
  // them would drive nothing.
  for (auto& c : ed().game_gui->children()) {
    // Custom buttons sit on the same panel and must stay pressable, since deleting works by
    // pressing them.
    if (c->get<custom_button_component>()) continue;
    for (auto* b : c->get_all_in_children<ui::Button>(true)) {
      b->look.interactable = on;
      b->look.apply(*b->object());
    }
    for (auto* sl : c->get_all_in_children<ui::Slider>(true)) sl->look.interactable = on;
  }
}

void button_editor::flash(const ObjRef& window) {
  if (window) window->broadcast(msg::FlashText);
}

// ---- the frame ----

void button_editor::update(float) {
  // s refers to the live state, so a handler that changes the state also changes what the lines
  // below it compare. delay_frame() is tested before delay_input(), so a part picked in this frame
  // gets its dialog texts from the next frame on.
  if (!bound()) return;
  const std::string& s = ed().state;
  if (s == es::DelaySetting) delay_frame();
  if (s == es::DelayPickPart) delay_input();
  if (s == es::NewButton) place_input();
  if (s == es::BindParts) bind_input();
  if (s == es::PartDirections) direction_input();
}

// Each press outside the interface places the button anew. With two such presses in one frame the
// last one wins, because place_button() removes the one before.
void button_editor::place_input() {
  for (const constructor::Press& p : ed().presses()) {
    if (p.on_interface) continue;
    const std::optional<Vec2> at = local_point(ed().game_gui.get(), p.position);
    if (at) place_button(*at);
  }
}

SceneObject* button_editor::bindable_part(SceneObject* hit) const {
  if (!constructor::belongs_to_machine(hit)) return nullptr;
  // Up from what was hit to its block: a part of a moving part, or of a block's housing, stands
  // for the moving part, nozzle or weapon of that block; a block standing on a moving part is a
  // block of its own.
  for (SceneObject* o = hit; o && o->name != part::Root; o = o->parent()) {
    // Tested before the block check, so a hit on the moving part itself, or on something below it,
    // returns that part without searching the block.
    if (custom_button_component::bindable(o)) return o;
    // An object with menu_image is a block; anything without it is only a piece of one, so the
    // climb goes on. At the block its direct children are searched and the first bindable one is
    // taken.
    if (!o->get<menu_image>()) continue;
    for (auto& c : o->children())
      if (custom_button_component::bindable(c.get())) return c.get();
    // The climb ends at the first block even when it has nothing to bind. Going on would bind the
    // part that this block is mounted on.
    return nullptr;
  }
  return nullptr;
}

SceneObject* button_editor::pick_part(Vec2 screen) const {
  // Anchors are triggers inside the neighbouring blocks: the pick looks through them.
  return bindable_part(ed().pick(screen, kInfinity, kAllLayers, QueryTriggers::Ignore));
}

// Nozzles and weapons can be bound but are refused here by name, as directions and delays apply to
// moving parts only.
SceneObject* button_editor::moving_part(Vec2 screen) const {
  SceneObject* p = pick_part(screen);
  return p && p->name == part::MovingPart ? p : nullptr;
}

void button_editor::bind_input() {
  for (const constructor::Press& p : ed().presses()) {
    if (p.on_interface) continue;
    if (SceneObject* part = pick_part(p.position)) {
      bind_part(part);
      // A weapon ends the input of this frame, so further presses in it are dropped; after any
      // other part the loop goes on.
      if (part->tag == tag::FireWeapon) return;
    }
  }
}

void button_editor::direction_input() {
  for (const constructor::Press& p : ed().presses()) {
    if (p.on_interface) continue;
    if (SceneObject* part = moving_part(p.position)) flip_direction(part);
  }
}

void button_editor::delay_input() {
  for (const constructor::Press& p : ed().presses()) {
    if (p.on_interface) continue;
    SceneObject* part = moving_part(p.position);
    if (!part) continue;
    // Stored before the dialog opens, because DelayControlReady() finds the mechanism through it.
    // Only the first moving part counts: a second press in this frame would replace the part under
    // the open dialog.
    ed().temp_obj = part;
    OpenDelayControl();
    return;
  }
}

std::string button_editor::delay_text(float bar) {
  // Rounding comes before the digits are split, so a bar a hair under 0.35 still gives 35, then
  // "3" and ".5". A bar of 1 gives 100 and shows "10"; 0.07 gives 7 and shows "0.7".
  const long hundredths = std::lround(std::clamp(bar, 0.0f, 1.0f) * 100.0f);  // two decimals of the bar
  // Times ten: one decimal at most, written without a trailing ".0".
  std::string s = std::to_string(hundredths / 10);
  if (hundredths % 10 != 0) s += "." + std::to_string(hundredths % 10);
  return s;
}

// A work time of 0 means the mechanism never pauses, so the bar's zero end shows the endless sign
// instead of "0".
std::string button_editor::duration_text(float bar) { return bar == 0.0f ? std::string("∞") : delay_text(bar); }

void button_editor::delay_frame() {
  set_text(ed().delay_text.get(), delay_text(slider_value(ed().delay_scroll.get()).value_or(0)));
  set_text(ed().doing_text.get(), duration_text(slider_value(ed().doing_scroll.get()).value_or(0)));
}

// ---- the menu ----

void button_editor::Controlsq() {
  if (!ed().accepts(msg::OpenControlsMenu)) return;
  ed().destroy_preview();
  show(ed().controls_q);
  ed().enter(msg::OpenControlsMenu, es::ControlsMenu);
}

// Unlike the opening steps this does not ask accepts() first. enter() sets the state even for a
// move the table does not list, and then counts and logs it.
void button_editor::CloseButtonsMenu() {
  hide(ed().controls_q);
  ed().enter(msg::CloseControlsMenu, es::Building);
}

// ---- a new button ----

void button_editor::CreateButton() {
  if (!ed().accepts(msg::NewButton)) return;
  ed().destroy_preview();
  hide(ed().controls_q);
  hide(ed().constructor_gui);
  hide(ed().recenter_button);
  show(ed().create_button_menu);
  show(ed().game_gui);
  fixed_controls(false);
  // place_button() removes whatever temp_obj holds, so a leftover reference would cost the scene
  // an object that is no button.
  ed().temp_obj = ObjRef();
  // Paired with buttons_after() in SelectIcoReady(), so placing, binding, flipping and choosing
  // the icon count as one edit.
  if (undo_history* u = ed().undo_part()) u->buttons_before();
  ed().enter(msg::NewButton, es::NewButton);
}

SceneObject* button_editor::place_button(Vec2 panel_point) {
  if (!ed().custom_button || !ed().game_gui) return nullptr;
  if (SceneObject* earlier = ed().temp_obj.get()) scene().remove(earlier);
  SceneObject* b = scene().spawn(*ed().custom_button, ed().game_gui.get());
  b->set_local_scale(Vec3(1));
  ed().temp_button_pos = panel_point;
  set_anchored_position(b, panel_point);
  ed().temp_obj = b;
  return b;
}

void button_editor::CreateButtonReady() {
  // With nothing placed the window flashes and the state stays, so the player can still tap the
  // panel.
  if (!new_button()) {
    flash(ed().create_button_menu);
    return;
  }
  fixed_controls(true);
  // Raised before it is used: a count of 2 names this button "cbutton3".
  ++ed().custom_buttons_count;
  ed().temp_obj->name = "cbutton" + std::to_string(ed().custom_buttons_count);
  hide(ed().create_button_menu);
  hide(ed().game_gui);
  show(ed().create_button_select_obj);
  ed().enter(msg::NewButtonPlaced, es::BindParts);
}

void button_editor::bind_part(SceneObject* part) {
  custom_button_component* b = new_button();
  if (!b || !part) return;
  // CreateButtonReady() hid the panel, and a message does not reach an object that is not shown,
  // so the panel must show before the send. The same holds wherever a button is sent something
  // below.
  show(ed().game_gui);
  b->obj().send(msg::BindPart, part);
}

void button_editor::SelectObjsReady() {
  custom_button_component* b = new_button();
  // A button needs at least one bound part to go on; until then the hint flashes and binding
  // continues.
  if (!b || b->objs_count <= 0) {
    flash(ed().create_button_select_obj);
    return;
  }
  show(ed().game_gui);
  hide(ed().create_button_select_obj);
  show(ed().change_boj_rot_help);
  b->obj().send(msg::ShowDirections);
  ed().enter(msg::PartsBound, es::PartDirections);
}

void button_editor::flip_direction(SceneObject* part) {
  custom_button_component* b = new_button();
  if (!b || !part) return;
  show(ed().game_gui);
  b->obj().send(msg::FlipDirection, part);
}

void button_editor::ChangeObjRotReady() {
  hide(ed().change_boj_rot_help);
  show(ed().select_ico_window);
  ed().enter(msg::DirectionsChosen, es::ButtonIcon);
}

void button_editor::set_icon(int index) {
  custom_button_component* b = new_button();
  if (!b) return;
  // The icon goes first, since ButtonMade finishes the button.
  b->obj().send(msg::SetIcon, index);
  b->obj().send(msg::ButtonMade);
}

void button_editor::SelectIcoReady(int index) {
  show(ed().game_gui);
  hide(ed().select_ico_window);
  show(ed().constructor_gui);
  show(ed().recenter_button);
  // Must come after the panel is shown and before temp_obj is cleared, because set_icon() finds
  // the button through it.
  set_icon(index);
  // The finished button is one edit the player can take back.
  if (undo_history* u = ed().undo_part()) u->buttons_after();
  ed().temp_obj = ObjRef();
  ed().enter(msg::IconChosen, es::Building);
}

void button_editor::CanselCreateButton() {
  // Cancelling can come from any step, so every window of the flow is hidden, whichever is open.
  for (const ObjRef* w : {&ed().controls_q, &ed().create_button_menu, &ed().create_button_select_obj,
                          &ed().change_boj_rot_help, &ed().select_ico_window})
    hide(*w);
  fixed_controls(true);
  // A placed button has to hear the cancel, so the panel is shown for it; without one the panel
  // just closes.
  if (custom_button_component* b = new_button()) {
    show(ed().game_gui);
    b->obj().send(msg::CancelButton);
  } else {
    hide(ed().game_gui);
  }
  ed().temp_obj = ObjRef();
  show(ed().constructor_gui);
  show(ed().recenter_button);
  ed().enter(msg::CancelNewButton, es::Building);
}

// ---- deleting ----

void button_editor::DeleteButton() {
  if (!ed().accepts(msg::DeleteButtons)) return;
  hide(ed().controls_q);
  hide(ed().constructor_gui);
  hide(ed().recenter_button);
  show(ed().game_gui);
  fixed_controls(false);
  show(ed().delete_button_help);
  ed().enter(msg::DeleteButtons, es::DeleteButtons);
  for (custom_button_component* b : buttons()) b->obj().send(msg::DeleteMode, true);
}

void button_editor::delete_button(SceneObject* button) {
  if (!button || !button->get<custom_button_component>()) return;
  // In delete mode a press releases the button's parts and removes it.
  undo_history* u = ed().undo_part();
  if (u) u->buttons_before();
  // The order matters: delete mode has to be on before the press, or the press would count as
  // ordinary use of the button.
  button->send(msg::DeleteMode, true);
  button->send(msg::ButtonPressed);
  if (u) u->buttons_after();
}

void button_editor::DeletButtonReady() {
  // Sent while the panel still shows, so the remaining buttons do leave delete mode.
  for (custom_button_component* b : buttons()) b->obj().send(msg::DeleteMode, false);
  fixed_controls(true);
  hide(ed().delete_button_help);
  hide(ed().game_gui);
  show(ed().constructor_gui);
  show(ed().recenter_button);
  ed().enter(msg::DeleteButtonsDone, es::Building);
}

// ---- work and pause ----

void button_editor::OpenDelayDialog() {
  if (!ed().accepts(msg::OpenDelay)) return;
  ed().destroy_preview();
  hide(ed().controls_q);
  hide(ed().constructor_gui);
  hide(ed().recenter_button);
  show(ed().delay_select_obj_menu);
  ed().enter(msg::OpenDelay, es::DelayPickPart);
}

// Reached both from the DelayPartPicked message and directly from delay_input().
void button_editor::OpenDelayControl() {
  if (!ed().accepts(msg::DelayPartPicked)) return;
  ed().enter(msg::DelayPartPicked, es::DelaySetting);
  hide(ed().delay_select_obj_menu);
  show(ed().delay_control);
}

void button_editor::set_delay(SceneObject* mechanism, float pause, float work) {
  // The pair is ordered pause first, then work.
  if (mechanism) mechanism->send(msg::WorkCycle, Vec2(pause, work));
}

void button_editor::DelayControlReady() {
  if (!ed().accepts(msg::DelayDone)) return;
  // The bar runs 0..1 and the cycle 0..10 seconds, the scale delay_text() shows: 0.35 gives 3.5 s.
  const float pause = slider_value(ed().delay_scroll.get()).value_or(0) * 10;
  const float work = slider_value(ed().doing_scroll.get()).value_or(0) * 10;
  if (SceneObject* part = ed().temp_obj.get()) {
    undo_history* u = ed().undo_part();
    // The cycle belongs to the block, while the picked object is its moving part, hence the
    // parent. If the part has gone meanwhile, nothing is set and the dialog still closes.
    if (u) u->delay_before(part->parent());
    set_delay(part->parent(), pause, work);
    if (u) u->delay_after(part->parent());
  }
  hide(ed().delay_control);
  show(ed().recenter_button);
  show(ed().constructor_gui);
  ed().temp_obj = ObjRef();
  ed().enter(msg::DelayDone, es::Building);
}

void button_editor::CanselDelay() {
  hide(ed().delay_select_obj_menu);
  hide(ed().delay_control);
  show(ed().constructor_gui);
  show(ed().recenter_button);
  ed().temp_obj = ObjRef();
  ed().enter(msg::CancelDelay, es::Building);
}

// ---- restoring ----

void button_editor::restore(const nrbf::machine& m) {
  // Cleared before the early returns, so the list tells only of this restore.
  dropped.clear();
  constructor& e = ed();
  if (!e.game_gui) return;
  for (custom_button_component* b : buttons()) scene().remove(b->object());
  if (!m.buttons || !e.custom_button) return;
  // Bindings name parts by their position in this list, so the machine's blocks must already stand
  // in place; Loading() calls this after its last block.
  const std::vector<SceneObject*> list = e.root_obj ? record_index(*e.root_obj) : std::vector<SceneObject*>{};
  for (size_t j = 0; j < m.buttons->size(); ++j) {
    const nrbf::CustomButton& rec = (*m.buttons)[j];
    const std::vector<int32_t> none;
    const std::vector<int32_t>& objs = rec.objs_indexies ? *rec.objs_indexies : none;
    const std::vector<int32_t>& dirs = rec.directs ? *rec.directs : none;
    std::vector<int> keep_objs, keep_dirs;
    std::set<int> seen;
    const std::string who = "button " + std::to_string(j + 1) + ": ";
    // Runs to the longer list so that unpaired entries are reported too. With parts 4, 7, 9 and
    // directions 1, -1 the third turn reports "binding 3 has a part but no direction".
    for (size_t k = 0; k < std::max(objs.size(), dirs.size()); ++k) {
      if (k >= objs.size() || k >= dirs.size()) {
        dropped.push_back(who + "binding " + std::to_string(k + 1) + " has " +
                          (k >= objs.size() ? "a direction but no part" : "a part but no direction"));
        continue;
      }
      const int i = objs[k], d = dirs[k];
      // The range is checked before the list is read, and the sign before the cast. An index
      // enters `seen` only when its part and direction are good, so 4 with direction 0 followed by
      // 4 with direction 1 keeps the second.
      if (i < 0 || static_cast<size_t>(i) >= list.size() || !custom_button_component::bindable(list[static_cast<size_t>(i)]))
        dropped.push_back(who + "scene index " + std::to_string(i) + " is no part of the machine");
      else if (d != 1 && d != -1)
        dropped.push_back(who + "direction " + std::to_string(d) + " of scene index " + std::to_string(i) + " is neither -1 nor 1");
      else if (!seen.insert(i).second)
        dropped.push_back(who + "scene index " + std::to_string(i) + " is bound twice");
      else {
        // Both lists grow together, so equal positions stay one binding.
        keep_objs.push_back(i);
        keep_dirs.push_back(d);
      }
    }
    // The button is made even when all its bindings were dropped; it keeps its place and icon.
    SceneObject* b = scene().spawn(*e.custom_button, e.game_gui.get());
    b->name = "cbutton" + std::to_string(j + 1);
    b->set_local_scale(Vec3(1));
    set_anchored_position(b, Vec2(rec.pos_x, rec.pos_y));
    if (auto* cb = b->get<custom_button_component>()) {
      // The bindings must be in the component before RestoreBindings is sent, as the message
      // carries none itself.
      cb->objs_indexis = std::move(keep_objs);
      cb->directs = std::move(keep_dirs);
      cb->ico_index = rec.ico;
    }
    show(e.game_gui);
    b->send(msg::RestoreBindings);
  }
  if (dropped.empty()) return;
  // Each dropped binding gets its own log line, but the player sees a single notice.
  for (const std::string& why : dropped) e.services().log("machine file: " + why + "; that binding is dropped");
  show(bindings_notice);
}

}  // namespace gy
