/*
 * Repeats edits on the other side of the machine by reflecting poses in the root body's frame.
 * While building, late_update keeps a twin of the preview on the mirror anchor, where the twin's
 * own creator_tester checks the spot. placed relies on that check when it decides whether to build
 * the image, and removing looks for an existing image by its pose. bind must come first, as it
 * supplies the editor and the interface objects.
 */
#include "editor/mirror.h"

#include <cmath>

#include "editor/constructor.h"
#include "editor/creator_tester.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "editor/undo.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"

namespace gy {

namespace es = editor_state;

namespace {

// The notices of a mirror image that was not placed (the interface tables translate them).
constexpr const char* kNoMirrorAnchor = "No blue dot at the mirror spot: only this side was built";
constexpr const char* kMirrorTaken = "The mirror spot is taken: only this side was built";

// How long a moved twin needs before its overlap verdict counts: the preview's own wait.
constexpr double kVerdictDelay = 0.1;

bool near(Vec3 a, Vec3 b, float tol) { return glm::length(a - b) <= tol; }

// A quaternion and its negative are the same rotation, hence abs. The dot product is the cosine of
// half the angle between them, so 0.9995 lets about 3.6 degrees pass.
bool same_rotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 0.9995f; }

}  // namespace

void mirror_building::handlers(Handlers<mirror_building>& h) { h.on(msg::MirrorOnOff, &mirror_building::MirrorOnOff); }

void mirror_building::on_create() { join_editor(*this); }

void mirror_building::bind(constructor& editor) {
  editor_ = &editor;
  SceneObject* gui = editor.root_gui.get();
  toggle = find_below(gui, ui_path::MirrorToggle);
  toggle_mark = find_below(gui, ui_path::MirrorToggleMark);
  notice = find_below(gui, ui_path::MirrorNotice);
  notice_text = find_below(gui, ui_path::MirrorNoticeText);
}

void mirror_building::MirrorOnOff() {
  mirror_on = !mirror_on;
  if (toggle_mark) toggle_mark->set_active(mirror_on);
  if (toggle) set_image_color(toggle.get(), mirror_on ? Color{0.18f, 0.62f, 0.55f, 1} : Color{0.35f, 0.4f, 0.47f, 1});
  if (!mirror_on) drop_twin();
}

// ---- geometry ----

Quat mirror_building::world_image(Quat world_rotation) const {
  // The plane belongs to the root body, so the rotation goes into the root's frame, is mirrored
  // there and comes back.
  const Quat root = ed().root_obj->rotation();
  return glm::normalize(root * mirrored(glm::inverse(root) * world_rotation));
}

SceneObject* mirror_building::mirror_anchor(SceneObject* anchor) const {
  SceneObject* root = editor_ ? ed().root_obj.get() : nullptr;
  if (!root || !anchor) return nullptr;
  const Vec3 p = root->inverse_transform_point(anchor->position());
  const Vec3 up = glm::inverse(root->rotation()) * anchor->up();
  // An anchor at local (2, 1, 0) facing +x is looked for at (-2, 1, 0) facing -x. The direction is
  // needed because anchors may share a point and face different ways.
  const Vec3 want = mirrored(p), want_up = mirrored(up);
  // On the plane and facing along it: the anchor is its own image.
  if (near(p, want, tolerance) && near(up, want_up, 0.02f)) return anchor;
  for (SceneObject* o : scene_index(*root)) {
    if (o->name != part::Anchor || o == anchor || o->removal_pending()) continue;
    if (!near(root->inverse_transform_point(o->position()), want, tolerance)) continue;
    if (!near(glm::inverse(root->rotation()) * o->up(), want_up, 0.02f)) continue;
    return o;
  }
  return nullptr;
}

SceneObject* mirror_building::image_of(SceneObject* block) const {
  SceneObject* root = editor_ ? ed().root_obj.get() : nullptr;
  if (!root || !block || block == root) return nullptr;
  const Vec3 want = mirrored(root->inverse_transform_point(block->position()));
  const Quat want_rot = mirrored(glm::inverse(root->rotation()) * block->rotation());
  for (SceneObject* o : scene_index(*root)) {
    // The block itself is skipped, so one that lies on the plane normally yields nothing and is
    // removed just once.
    if (o == block || o->name != block->name || o->removal_pending() || !o->get<menu_image>()) continue;
    if (!near(root->inverse_transform_point(o->position()), want, tolerance)) continue;
    if (!same_rotation(glm::inverse(root->rotation()) * o->rotation(), want_rot)) continue;
    return o;
  }
  return nullptr;
}

// ---- the preview's twin ----

void mirror_building::drop_twin() {
  if (twin) scene().remove(twin.get());
  twin = ObjRef();
  twin_anchor = ObjRef();
}

void mirror_building::late_update(float) {
  if (!editor_) return;
  constructor& e = ed();
  SceneObject* preview = e.prewiev_object.get();
  SceneObject* anchor = e.temp_hit_obj.get();
  // The search looks through the whole machine: once per preview and anchor, not every frame.
  if (!mirror_on || !preview || !anchor || e.state != es::Building) {
    // Forgetting the pair forces a new search when building resumes. found_image_ keeps its old
    // value, so searched_anchor_ decides below whether it may be used.
    searched_anchor_ = searched_preview_ = ObjRef();
  } else if (searched_anchor_.get() != anchor || searched_preview_.get() != preview) {
    searched_anchor_ = anchor;
    searched_preview_ = preview;
    // An empty result is remembered too, so a missing mirror anchor does not bring the search back
    // every frame.
    found_image_ = mirror_anchor(anchor);
  }
  SceneObject* image = searched_anchor_ ? found_image_.get() : nullptr;
  if (!image || image == anchor || !e.obj_priwiev) {
    drop_twin();
    return;
  }
  if (!twin) {
    std::shared_ptr<SceneObject> tree = e.obj_priwiev->clone();
    if (!tree->get<creator_tester>()) tree->add<creator_tester>();
    tree->name = "mirror_" + tree->name;
    // Without a parent the twin stays outside the root's tree, where the searches for anchors and
    // blocks look.
    twin = scene().adopt(std::move(tree), nullptr);
    // The twin judges its own spot and tells nobody: the editor's verdict is the preview's.
    if (auto* t = twin->get<creator_tester>()) t->main_constructor = ObjRef();
  }
  const Vec3 pos = image->position();
  const Quat rot = world_image(preview->rotation());
  if (twin_anchor.get() != image || twin->position() != pos || !same_rotation(twin->rotation(), rot)) {
    twin->set_pose(pos, rot);
    twin_anchor = image;
    // The clock restarts only on a real move. Setting it every frame would keep the verdict too
    // young to count.
    twin_moved_at = scene().time();
  }
}

// ---- mirrored edits ----

void mirror_building::placed(SceneObject* block, SceneObject* anchor) {
  if (!mirror_on || !block || !anchor || !editor_ || !ed().obj) return;
  SceneObject* image = mirror_anchor(anchor);
  if (image == anchor) {
    drop_twin();
    return;  // on the plane: placed once
  }
  auto* tester = twin ? twin->get<creator_tester>() : nullptr;
  // A twin moved at 10.0 s counts from 10.1 s. A block placed at 10.05 s gets no image and the
  // notice that the spot is taken.
  const bool judged = tester && twin_anchor.get() == image && scene().time() - twin_moved_at >= kVerdictDelay;
  if (!image) {
    show_notice(kNoMirrorAnchor);
  } else if (!judged || tester->collided) {
    show_notice(kMirrorTaken);
  } else {
    ed().place_block(*ed().obj, image, world_image(block->rotation()));
  }
  drop_twin();
}

void mirror_building::removing(SceneObject* block) {
  if (!mirror_on) return;
  SceneObject* image = image_of(block);
  // An image that hangs below the block goes with it anyway.
  if (!image || image->is_descendant_of(block) || block->is_descendant_of(image)) return;
  // Undo is told first, while the image still stands in the machine.
  if (undo_history* u = ed().undo_part()) u->removing(image);
  scene().remove(image);
}

void mirror_building::show_notice(const std::string& text) {
  if (!notice) return;
  set_text(notice_text.get(), text);
  show(notice);
  start_routine(hide_notice(++notices_));
}

Routine mirror_building::hide_notice(int shown) {
  co_await wait(2.5);
  // Only the latest notice may hide the window. If notice 2 comes one second after notice 1, the
  // first routine wakes at 2.5 s, finds 1 against 2 and leaves the window open; the second hides
  // it at 3.5 s.
  if (shown == notices_) hide(notice);
}

}  // namespace gy
