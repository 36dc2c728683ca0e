/*
 * Copies a live machine into a record of parallel arrays, and reads names and colours back out of
 * one. Slot i of every array describes object i of `record_index`, so capture and colour restoring
 * agree only while that walk yields the same objects in the same order. Placing blocks again is
 * left to the caller, which gets candidates by name from `catalogue_matches` and must have the
 * tree standing before `restore_colours`.
 */
#include "model/catalogue/machine_capture.h"

#include <map>

#include "model/catalogue/menu_image.h"
#include "model/catalogue/scene_names.h"

namespace gy {

nrbf::machine capture_machine(SceneObject& root, const std::vector<nrbf::CustomButton>& buttons,
                              const PaintAccess* paint) {
  const std::vector<SceneObject*> list = record_index(root);
  const size_t n = list.size();
  nrbf::machine m;
  m.obj_count = static_cast<int32_t>(n);
  m.object_tupe.emplace(n);
  for (auto* a : {&m.obj_pos_x, &m.obj_pos_y, &m.obj_pos_z, &m.obj_rot_x, &m.obj_rot_y, &m.obj_rot_z, &m.color_r,
                  &m.color_g, &m.color_b})
    a->emplace(n, 0.0f);
  m.block_id.emplace(n);
  m.chaild_of.emplace(n, 0);

  std::map<std::string, nrbf::shared_string> ids;  // one string object per identifier text
  std::map<const SceneObject*, int32_t> index_of;
  // Every index is known before the main loop, so a parent is found wherever it comes in the list.
  for (size_t i = 0; i < n; ++i) index_of.emplace(list[i], static_cast<int32_t>(i));

  for (size_t i = 0; i < n; ++i) {
    SceneObject& o = *list[i];
    // A skipped anchor still takes up its slot, which keeps later indices aligned; its null name
    // makes `catalogue_matches` return nothing.
    if (o.name == part::Anchor) continue;
    (*m.object_tupe)[i] = nrbf::make_string(o.name);
    const Vec3 p = o.position();
    const Vec3 e = o.euler_angles_world();
    (*m.obj_pos_x)[i] = p.x;
    (*m.obj_pos_y)[i] = p.y;
    (*m.obj_pos_z)[i] = p.z;
    (*m.obj_rot_x)[i] = e.x;
    (*m.obj_rot_y)[i] = e.y;
    (*m.obj_rot_z)[i] = e.z;
    if (paint)
      if (auto c = paint->captured_colour(o)) {
        (*m.color_r)[i] = c->r;
        (*m.color_g)[i] = c->g;
        (*m.color_b)[i] = c->b;
      }
    if (auto* mi = o.get<menu_image>()) {
      if (mi->block_id.empty()) mi->block_id = kNoDeviceId;
      auto& s = ids[mi->block_id];
      if (!s) s = nrbf::make_string(mi->block_id);
      (*m.block_id)[i] = s;
    }
    // A parent outside the list leaves 0, the same value a child of entry 0 gets.
    if (o.parent())
      if (auto it = index_of.find(o.parent()); it != index_of.end()) (*m.chaild_of)[i] = it->second;
  }

  m.custom_buttons_count = static_cast<int32_t>(buttons.size());
  if (!buttons.empty()) m.buttons = buttons;
  return m;
}

std::vector<SceneObject*> catalogue_matches(const std::vector<ObjRef>& catalogue, const nrbf::machine& m, int index) {
  std::vector<SceneObject*> out;
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (!m.object_tupe || index < 0 || static_cast<size_t>(index) >= m.object_tupe->size()) return out;
  const auto& name = (*m.object_tupe)[static_cast<size_t>(index)];
  if (!name) return out;
  for (auto& t : catalogue)
    if (t && t->name == *name) out.push_back(t.get());
  return out;
}

void restore_colours(SceneObject& root, const nrbf::machine& m, PaintAccess& paint) {
  if (!m.color_r) return;
  const std::vector<SceneObject*> list = record_index(root);
  // A colour array shorter than the machine (a template changed since) colours what it has.
  size_t n = std::min(list.size(), static_cast<size_t>(std::max(m.obj_count, 0)));
  // With 12 objects, a count of 10 and 8 colours, 8 are painted; a missing green or blue array
  // gives 0, so none are.
  n = std::min({n, m.color_r->size(), m.color_g ? m.color_g->size() : 0, m.color_b ? m.color_b->size() : 0});
  for (size_t j = 0; j < n; ++j) {
    SceneObject& o = *list[j];
    // Anchors are not recorded (their entries hold 0); their own look stays.
    if (o.name == part::Anchor) continue;
    if (!paint.captured_colour(o)) continue;  // no mesh renderer
    paint.restore_colour(o, Color{(*m.color_r)[j], (*m.color_g)[j], (*m.color_b)[j], 1.0f});
  }
}

}  // namespace gy
