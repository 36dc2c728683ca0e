/*
 * Merges meshes by pairing each one with the matrix that places it and passing the list to
 * combine_meshes. combi uses world matrices and switches the merged objects off, while
 * CombineChildren works relative to its own object and only disables the renderers. The curve code
 * stands apart: preview_lines gathers control points and joins the samples from smooth_curve into
 * line segments.
 */
#include "world/mesh_merge.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"

namespace gy {

void combi::start() {
  std::vector<CombineInstance> parts;
  std::vector<MeshPtr> keep;  // the recorded meshes stay alive until they are merged
  for (MeshFilter* f : obj().get_all_in_children<MeshFilter>()) {
    if (!f->mesh()) continue;
    keep.push_back(f->mesh());
    parts.push_back({f->mesh().get(), f->object()->world_matrix()});
    f->object()->set_active(false);
  }
  MeshFilter* own = obj().get<MeshFilter>();
  if (!own) own = obj().add<MeshFilter>();
  own->set_mesh(combine_meshes(parts));
  // The loop also switches this object off if it had a mesh of its own, which would take the
  // merged mesh with it.
  obj().set_active(true);
}

int CombineChildren::combine() {
  // Brings world placement into this object's space, matching the new children, which sit at its
  // origin unturned and unscaled.
  const Mat4 w = glm::inverse(obj().world_matrix());
  std::map<std::string, std::vector<CombineInstance>> lists;
  std::vector<MaterialPtr> materials;  // in the order they were met
  std::vector<MeshRenderer*> renderers = obj().get_all_in_children<MeshRenderer>(true);
  for (MeshRenderer* r : renderers)
    for (const MaterialPtr& m : r->materials())
      if (m && !lists.count(m->name)) {
        // Indexing creates the empty list, so a later material with the same name is skipped:
        // grouping goes by name, not by pointer.
        lists[m->name];
        materials.push_back(m);
      }
  for (MeshFilter* f : obj().get_all_in_children<MeshFilter>(true)) {
    if (!f->mesh()) continue;
    MeshRenderer* r = f->object()->get<MeshRenderer>();
    // Meshes without exactly one usable material are not merged and keep their renderer as it was.
    if (!r || r->materials().size() != 1 || !r->materials()[0]) continue;
    lists[r->materials()[0]->name].push_back({f->mesh().get(), w * f->object()->world_matrix()});
    r->enabled = false;
  }
  int made = 0;
  for (const MaterialPtr& m : materials) {
    SceneObject* c = scene().create("Combined mesh", &obj());
    c->set_local_position(Vec3(0));
    c->set_local_rotation(identity_quat());
    c->set_local_scale(Vec3(1));
    c->add<MeshFilter>()->set_mesh(combine_meshes(lists[m->name]));
    c->add<MeshRenderer>()->set_shared_material(m);
    ++made;
  }
  return made;
}

std::vector<Vec3> smooth_curve(const std::vector<Vec3>& points, float smoothness) {
  const int n = static_cast<int>(points.size());
  const int k = std::max(1, static_cast<int>(std::lround(smoothness)));
  std::vector<Vec3> out;
  if (n == 0) return out;
  const int samples = n * k;
  std::vector<Vec3> work;
  for (int i = 0; i < samples; ++i) {
    // Dividing by samples − 1 makes the last t exactly 1; a single sample takes 0 instead of
    // dividing by zero.
    const float t = samples > 1 ? static_cast<float>(i) / (samples - 1) : 0;
    work = points;
    // De Casteljau's algorithm: each level blends neighbours until one point is left. Values 0,
    // 10, 20 at t = 0.5 become 5, 15, then 10. Working in place is sound because work[j + 1] is
    // read before it is overwritten.
    for (int level = n - 1; level > 0; --level)
      for (int j = 0; j < level; ++j) work[j] = (1 - t) * work[j] + t * work[j + 1];
    out.push_back(work[0]);
  }
  return out;
}

std::vector<Vec3> Curver::preview_lines() {
  pointsm.clear();
  for (size_t i = 0; i < objs.size() && pointsm.size() < 5; ++i)
    if (objs[i]) pointsm.push_back(objs[i]->position());
  // Five points give 50 samples, hence 49 segments.
  const std::vector<Vec3> s = smooth_curve(pointsm, 10);
  std::vector<Vec3> lines;
  for (size_t i = 1; i < s.size(); ++i) {
    lines.push_back(s[i - 1]);
    lines.push_back(s[i]);
  }
  if (isCircular && !s.empty() && !pointsm.empty()) {
    lines.push_back(s.back());
    lines.push_back(pointsm.front());
  }
  return lines;
}

}  // namespace gy
