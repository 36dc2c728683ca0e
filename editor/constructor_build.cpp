// Building and removing: the selected block, its preview on an anchor, turning, placing, the
// removal mode with its red highlight, removing everything, and the foreign-block flag.
#include "editor/constructor.h"
#include "editor/creator_tester.h"
#include "editor/editor_state.h"
#include "editor/messages.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "editor/undo.h"
#include "editor/mirror.h"
#include "machine/custom_button.h"
#include "machine/messages.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"

namespace gy {

namespace es = editor_state;

// Selecting ends any preview first, because the preview is a clone of the previous selection's
// template and Create places `obj`: the two must always describe the same block. An index out of
// range, an empty slot or an entry without `menu_image` leaves the current selection as it is, and
// so does a locked entry.
void constructor::Changeobj(int index) {
  if (!accepts(msg::SelectBlock)) return;
  if (index < 0 || static_cast<size_t>(index) >= objs.size() || !objs[static_cast<size_t>(index)]) return;
  SceneObject* entry = objs[static_cast<size_t>(index)].get();
  auto* mi = entry->get<menu_image>();
  if (!mi) return;
  if (!mi->bayed) {
    // A locked entry asks to be unlocked instead.
    if (shop_) shop_->ask_to_unlock(index, *mi);
    return;
  }
  destroy_preview();
  obj = entry;
  obj_index = index;
  obj_priwiev = mi->obj_prewiev;
  if (obj_image) set_sprite(obj_image.get(), mi->img);
}

// Works without a preview too. Clearing `can_create` makes Create refuse until a new preview has
// received its own verdict through CanCreate.
void constructor::destroy_preview() {
  if (prewiev_object) scene().remove(prewiev_object.get());
  prewiev_object = ObjRef();
  can_create = false;
}

// An existing preview is moved instead of being cloned again. Either way it takes the anchor's
// rotation, so a turn of 90 degrees made on one anchor is lost when the preview goes to another.
void constructor::show_preview_on(SceneObject* anchor) {
  hide(place_help);
  temp_hit_obj = anchor;
  // A preview that moved has no verdict until its tester has looked again.
  can_create = false;
  if (prewiev_object) {
    prewiev_object->set_pose(anchor->position(), anchor->rotation());
    return;
  }
  if (!obj_priwiev) return;
  // The tester judges every preview, also one whose template does not carry it.
  std::shared_ptr<SceneObject> tree = obj_priwiev->clone();
  if (!tree->get<creator_tester>()) tree->add<creator_tester>();
  // The clone has no parent yet and is adopted without one, so these local values are also its
  // world pose. Staying outside the root body keeps the preview from counting as part of the
  // machine.
  tree->set_local_position(anchor->position());
  tree->set_local_rotation(anchor->rotation());
  prewiev_object = scene().adopt(std::move(tree), nullptr);
}

void constructor::CanCreate(bool ok) { can_create = ok; }

void constructor::hint_pick_an_anchor() {
  show(place_help);
  ++place_help_shown_;
  // The routine gets the number of this showing, so an older timer cannot close a newer hint. With
  // hints at 0 s and 1 s, the first timer wakes at 2.5 s holding 1 while the count is 2 and does
  // nothing; the second hides the hint at 3.5 s.
  start_routine(hide_place_help(place_help_shown_));
}

Routine constructor::hide_place_help(int shown) {
  co_await wait(2.5);
  if (shown == place_help_shown_) hide(place_help);
}

void constructor::turn_preview(float degrees, Vec3 axis) {
  if (state == es::Building && !prewiev_object) hint_pick_an_anchor();
  if (state != es::Building || !prewiev_object) return;
  // About the preview's own axis.
  const Quat from = prewiev_object->rotation();
  // The turn is multiplied on the right, which applies it in the preview's local frame; nine
  // presses of `rotate_ten` add up to one `rotate`. Normalizing keeps rounding errors from
  // building up over many turns.
  inst_rotation = glm::normalize(from * angle_axis(degrees, axis));
  prewiev_object->set_rotation(inst_rotation);
  if (undo_) undo_->turned(from, inst_rotation);
  // The old verdict was for the old rotation, so the turned preview has to be judged again before
  // Create accepts it.
  can_create = false;
}

void constructor::rotate() { turn_preview(90, Vec3(0, 0, 1)); }
void constructor::rotate_ten() { turn_preview(10, Vec3(0, 0, 1)); }
void constructor::rotatex_ten() { turn_preview(10, Vec3(1, 0, 0)); }

// One button serves two modes: it places the previewed block while building and removes the chosen
// block while removing. In any other state it does nothing.
void constructor::Create() {
  if (state == es::Building) {
    if (!prewiev_object) hint_pick_an_anchor();
    if (!prewiev_object || !can_create) return;
    SceneObject* anchor = temp_hit_obj.get();
    if (!anchor || !obj) return;
    if (can_build_ban) BuildNatification();  // the notice opens; the block is placed all the same
    // The final rotation is read from the preview, so this has to come before `destroy_preview`
    // drops it.
    inst_rotation = prewiev_object->rotation();
    destroy_preview();
    // The step stays open across the mirror's work, so the block and whatever the mirror places
    // for it belong to the same edit.
    if (undo_) undo_->open_step();
    SceneObject* block = place_block(*obj, anchor, inst_rotation);
    if (mirror_) mirror_->placed(block, anchor);
    if (undo_) undo_->close_step();
    temp_obj = ObjRef();
    can_create = false;
    recheck_custom_buttons();
  } else if (state == es::Removing) {
    if (!temp_obj) return;
    if (undo_) undo_->open_step();
    if (mirror_) mirror_->removing(temp_obj.get());
    // The history is told before the removal, while the block still hangs in its place in the
    // machine.
    if (undo_) undo_->removing(temp_obj.get());
    scene().remove(temp_obj.get());
    if (undo_) undo_->close_step();
    temp_obj = ObjRef();
    start_routine(CheckBuildBan());
    // The highlight lists are emptied without restoring materials, so a later ClearPaint does not
    // reach for the removed block.
    renders.clear();
    start_materials.clear();
    startColor.clear();
    start_routine(recheck_after_removal());
  }
}

SceneObject* constructor::place_block(SceneObject& templ, SceneObject* anchor, Quat rotation) {
  // The block becomes a sibling of the anchor, not its child. One placed on an anchor of the root
  // is therefore a direct child of the root, which is the level `clear_machine` and CheckBuildBan
  // walk.
  SceneObject* block = scene().spawn(templ, anchor->position(), rotation, anchor->parent());
  block->name = templ.name;
  // Marks the block as built on this device; CheckBuildBan compares this id to find blocks of
  // others.
  if (auto* mi = block->get<menu_image>()) mi->block_id = device_id;
  if (undo_) undo_->placed(block);
  return block;
}

void constructor::recheck_custom_buttons() {
  if (!game_gui) return;
  for (auto* b : game_gui->get_all_in_children<custom_button_component>(true)) {
    show(game_gui);
    b->obj().send(msg::RecheckBindings);
  }
}

Routine constructor::recheck_after_removal() {
  co_await next_frame();  // removed objects are gone at the end of the frame
  recheck_custom_buttons();
}

// ---- removal ----

void constructor::choose_for_removal(SceneObject* h) {
  // For an anchor inside a moving part, the search goes from anchor to moving part to block. A tap
  // on one of the root's own anchors ends at the root and returns early, so the earlier choice
  // stays selected and red.
  temp_hit_obj = h;
  SceneObject* candidate = h;
  if (h->name == part::Anchor) {
    candidate = h->parent();
    if (candidate && candidate->name == part::MovingPart) candidate = candidate->parent();
  } else if (h->name == part::MovingPart) {
    candidate = h->parent();
  }
  // A part that hangs deeper in its block (a steering wheel's tyre on its axle) chooses the block.
  while (candidate && !candidate->get<menu_image>() && candidate->parent() && candidate->parent() != root_obj.get())
    candidate = candidate->parent();
  // The root body itself is never removed.
  if (!candidate || candidate == root_obj.get()) return;
  temp_obj = candidate;
  // The old highlight must go before the new one is painted. Otherwise a second tap on the same
  // block would record its red copies as the original materials.
  ClearPaint();
  PaintForDestroy(candidate);
}

void constructor::PaintForDestroy(SceneObject* block) {
  // A block may draw with a pooled material that other blocks share: it gets a red copy, and
  // its own material back afterwards.
  for (MeshRenderer* r : block->get_all_in_children<MeshRenderer>()) {
    const MaterialPtr m = r->shared_material();
    // The three lists run in parallel: entry i of each describes the same renderer, and ClearPaint
    // relies on that.
    renders.push_back(r->object());
    start_materials.push_back(m);
    startColor.push_back(m->visible_color());
    MaterialPtr red = m->clone();
    red->set_main_color(Color{1, 0, 0, 1});
    if (red->is_additive()) red->set_tint_color(Color{1, 0, 0, 1});
    r->set_shared_material(red);
  }
}

void constructor::ClearPaint() {
  for (size_t i = 0; i < renders.size(); ++i)
    if (SceneObject* o = renders[i].get())
      if (auto* r = o->get<MeshRenderer>()) r->set_shared_material(start_materials[i]);
  renders.clear();
  start_materials.clear();
  startColor.clear();
}

void constructor::destr() {
  if (state == es::Building) {
    for (auto* o : {&scroll, &play_button, &rot_button, &rotten_button, &tilt_button, &menu_button, &obj_image, &recenter_button,
                    &colors_button, &gold_obj})
      hide(*o);
    // The building hint stands where the removing hint comes: it goes first.
    hide(place_help);
    show(del_help);
    show(remove_all_button);
    set_text(button_state_text.get(), building_text);
    set_text(build_del_text.get(), destroing_text);
    enter(msg::ToggleRemoval, es::Removing);
    destroy_preview();
  } else if (state == es::Removing) {
    // Leaving removal mode gives the chosen block its materials back and forgets it, so the next
    // removal needs a fresh choice.
    ClearPaint();
    temp_obj = ObjRef();
    for (auto* o : {&scroll, &play_button, &rot_button, &rotten_button, &tilt_button, &menu_button, &obj_image, &recenter_button,
                    &colors_button, &gold_obj})
      show(*o);
    hide(del_help);
    hide(remove_all_button);
    set_text(button_state_text.get(), destroy_text);
    set_text(build_del_text.get(), build_text);
    enter(msg::ToggleRemoval, es::Building);
  } else if (state == es::Help) {
    // The help pages demonstrate the two buttons: only their labels change.
    if (get_text(button_state_text.get()) == destroy_text) {
      // The state stays Help here, so the label's own text serves as the memory of which of the
      // two modes is being shown.
      set_text(button_state_text.get(), building_text);
      set_text(build_del_text.get(), destroing_text);
    } else {
      set_text(button_state_text.get(), destroy_text);
      set_text(build_del_text.get(), build_text);
    }
  }
}

void constructor::clear_machine_as_edit() {
  SceneObject* root = root_obj.get();
  if (!undo_ || !root) return clear_machine();
  undo_->open_step();
  // Last first, so each block's place among its siblings is the one it had.
  const auto& ch = root->children();
  for (auto it = ch.rbegin(); it != ch.rend(); ++it)
    if ((*it)->name != part::Anchor && !(*it)->removal_pending()) undo_->removing(it->get());
  // The root itself stays, but `clear_machine` changes its material, so its look is recorded on
  // both sides of that call.
  undo_->looks_before({root});
  clear_machine();
  undo_->looks_after();
  undo_->close_step();
}

void constructor::clear_machine() {
  if (SceneObject* root = root_obj.get()) {
    // Removal takes effect at the end of the frame, so the child list does not shrink during this
    // loop.
    for (auto& c : root->children())
      if (c->name != part::Anchor) scene().remove(c.get());
    if (paint) paint->set_plain_material(*root, root_material);
  }
  can_build_ban = false;
}

void constructor::RenoveQ() {
  if (!accepts(msg::AskRemoveAll)) return;
  show(remove_all_q);
  enter(msg::AskRemoveAll, es::RemoveAllQuestion);
}

void constructor::RemoveAll() {
  clear_machine_as_edit();
  renders.clear();
  start_materials.clear();
  startColor.clear();
  temp_obj = ObjRef();
  hide(remove_all_q);
  // Both answers to the question lead back to Removing, which matches the controls that `destr`
  // hid and showed on entering that mode.
  enter(msg::RemoveAll, es::Removing);
}

void constructor::RemoveAllCansel() {
  hide(remove_all_q);
  enter(msg::CancelRemoveAll, es::Removing);
}

// ---- the foreign-block flag ----

void constructor::BuildNatification() {
  if (!accepts(msg::ForeignBlockNotice)) return;
  show(build_natification);
  enter(msg::ForeignBlockNotice, es::ForeignBlockNotice);
}

void constructor::CloseBuildNatification() {
  hide(build_natification);
  enter(msg::CloseForeignBlockNotice, es::Building);
}

void constructor::RemoveBuildNatification() {
  // When the notice was opened by Create, the block just placed is cleared along with the rest.
  clear_machine_as_edit();
  hide(build_natification);
  enter(msg::RemoveForeignMachine, es::Building);
}

Routine constructor::CheckBuildBan() {
  co_await wait(0.1);
  can_build_ban = false;
  if (!root_obj) co_return;
  // The routine can pause inside the loop below, and blocks may disappear meanwhile. It therefore
  // walks its own list of references and checks each one, not the live child list.
  std::vector<ObjRef> blocks;
  for (auto& c : root_obj->children())
    if (c->name != part::Anchor) blocks.emplace_back(c.get());
  for (auto& b : blocks) {
    if (!b || b->removal_pending()) continue;
    auto* mi = b->get<menu_image>();
    // Only direct children of the root are compared, and one without `menu_image` does not raise
    // the flag.
    if (mi && mi->block_id != device_id) {
      can_build_ban = true;
      co_await next_frame();
    }
  }
}

}  // namespace gy
