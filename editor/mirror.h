#pragma once
// Mirror building, beside `constructor` on the main camera object: while it is on, every block
// placed, removed or painted has its mirror image across the machine's centre plane (the root
// body's own x = 0 plane, left against right) placed, removed or painted too, and the preview has
// a twin on the mirror anchor that turns with it. A block whose anchor lies on the plane is its
// own image and is placed once. The image obeys the rules of a single block: where its spot is
// taken or missing, only the image is refused, with a notice.
#include <string>

#include "editor/editor_part.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace gy {

class SceneObject;

struct mirror_building : ComponentOf<mirror_building>, EditorPart {
  GY_COMPONENT_NAME("mirror_building")

  // ---- configured in the scene ----
  float tolerance = 0.05f;  // how near an anchor must be to the mirrored point [units]

  // ---- working state ----
  bool mirror_on = false;
  ObjRef toggle, toggle_mark, notice, notice_text;  // found at binding
  ObjRef twin;         // the preview's twin on the mirror anchor, if any
  ObjRef twin_anchor;  // the anchor under it
  double twin_moved_at = 0;

  static void handlers(Handlers<mirror_building>& h);
  void on_create() override;
  void late_update(float dt) override;
  void bind(constructor& editor);

  void MirrorOnOff();

  // ---- what the editor tells ----
  // A block was placed on `anchor`: its image goes on the mirror anchor.
  void placed(SceneObject* block, SceneObject* anchor);
  // A block is about to be removed: its image goes too.
  void removing(SceneObject* block);
  // The block that is the mirror image of `block` on the machine now, if any (never itself).
  SceneObject* image_of(SceneObject* block) const;
  // The anchor at the mirror image of `anchor`: itself when it lies on the plane facing along
  // it, nothing when the machine has no anchor there.
  SceneObject* mirror_anchor(SceneObject* anchor) const;

  // The mirror image of a pose given in the root body's frame.
  static Vec3 mirrored(Vec3 local_point) { return Vec3(-local_point.x, local_point.y, local_point.z); }
  static Quat mirrored(Quat local_rotation) {
    return Quat(local_rotation.w, local_rotation.x, -local_rotation.y, -local_rotation.z);
  }

 private:
  void show_notice(const std::string& text_key);
  Routine hide_notice(int shown);
  void drop_twin();
  Quat world_image(Quat world_rotation) const;
  int notices_ = 0;
  ObjRef searched_anchor_, searched_preview_, found_image_;
};

}  // namespace gy
