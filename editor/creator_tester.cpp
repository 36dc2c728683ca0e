/*
 * Judges whether a preview may stand at its current pose. A change of pose in update clears
 * collided and restarts the Wait routine; trigger contacts then set collided through touched, and
 * when Wait raises waiting, the next update colours the preview and sends the verdict.
 */
#include "editor/creator_tester.h"

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"

namespace gy {

namespace {

Color visible(const Material& m) { return m.is_additive() ? m.get_tint_color() : m.main_color(); }

// Must choose the same colour slot as visible, or the colour saved at creation would be put back
// into the wrong one.
void set_visible(Material& m, Color c) {
  if (m.is_additive())
    m.set_tint_color(c);
  else
    m.set_main_color(c);
}

}  // namespace

void creator_tester::on_create() {
  main_constructor = scene().find_with_tag(tag::MainCamera);
  rends_ = obj().get_all_in_children<MeshRenderer>();
  colours_.clear();
  // Filled in step with rends_, so one index serves both lists.
  for (MeshRenderer* r : rends_) colours_.push_back(visible(*r->instance_material()));
  rend = rends_.empty() ? nullptr : rends_.front();
  if (!colours_.empty()) {
    col_r = colours_[0].r;
    col_g = colours_[0].g;
    col_b = colours_[0].b;
    col_a = colours_[0].a;
  }
}

void creator_tester::update(float) {
  const Vec3 p = obj().position();
  const Quat q = obj().rotation();
  // checked_once_ forces a first check even when the preview starts at exactly the stored default
  // pose.
  if (!checked_once_ || p != old_pos || q != old_rot) {
    checked_once_ = true;
    old_pos = p;
    old_rot = q;
    collided = false;
    waiting = false;
    // Only the newest move counts: its verdict comes a full 0.1 s after it.
    stop_all_routines();
    start_routine(Wait());
  }
  if (waiting) {
    waiting = false;
    colour_all(collided);
    if (main_constructor) main_constructor->send(msg::PlacementVerdict, !collided);
  }
}

Routine creator_tester::Wait() {
  co_await wait(0.1);
  waiting = true;
}

void creator_tester::touched(SceneObject* other) {
  if (other && other->name != part::Anchor) collided = true;
}

void creator_tester::colour_all(bool red) {
  // The first renderer is restored from the col_ fields, the others from colours_.
  for (size_t i = 0; i < rends_.size(); ++i) {
    // Red keeps the part's own opacity: a see-through preview stays see-through when refused.
    const Color own = i == 0 ? Color{col_r, col_g, col_b, col_a} : colours_[i];
    const Color c = red ? Color{1, 0, 0, own.a} : own;
    set_visible(*rends_[i]->instance_material(), c);
  }
}

}  // namespace gy
