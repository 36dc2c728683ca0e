/*
 * Reads and replaces the colours that objects are drawn with, and lets equal materials be shared.
 * Reading and restoring both go through drawn_by(), so a part drawn by its blade is treated as if
 * the colour were its own. A new colour is put on a copy, while pooled() cuts down the number of
 * separate materials by handing back an earlier equal one.
 */
#include "editor/render_paint.h"

#include <cmath>

#include "model/catalogue/scene_names.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace gy {

bool same_paint(const Material& a, const Material& b) {
  // One step of an 8-bit channel is about 0.004, so colours two steps apart (0.008) still match
  // and three steps apart (0.012) do not.
  return std::fabs(a.color.r - b.color.r) < 0.01f && std::fabs(a.color.g - b.color.g) < 0.01f &&
         std::fabs(a.color.b - b.color.b) < 0.01f && a.main_texture == b.main_texture && a.normal_map == b.normal_map;
}

MaterialPtr recoloured(const Material& m, Color c, bool tint) {
  MaterialPtr copy = m.clone();
  if (tint)
    copy->set_tint_color(c);
  else
    copy->set_main_color(c);
  return copy;
}

namespace {

// The renderer that shows `o`'s colour: its own, or that of the turning blade that draws a
// cutting part (files do not hold the blade, so its colour is kept as the part's).
MeshRenderer* drawn_by(const SceneObject& o) {
  if (auto* r = o.get<MeshRenderer>()) return r;
  SceneObject* blade = o.find(part::TurningBlade);
  // A blade marked in_record does not stand in for its parent.
  return blade && !blade->in_record ? blade->get<MeshRenderer>() : nullptr;
}

}  // namespace

std::optional<Color> RenderPaint::captured_colour(const SceneObject& o) const {
  auto* r = drawn_by(o);
  if (!r) return std::nullopt;
  const Material& m = *r->shared_material();
  return m.is_additive() ? m.get_tint_color() : m.main_color();
}

void RenderPaint::restore_colour(SceneObject& o, Color c) {
  auto* r = drawn_by(o);
  if (!r) return;
  const Material& m = *r->shared_material();
  if (m.is_additive() && o.name != part::Glass) {
    r->set_shared_material(recoloured(m, c, true));
    if (auto* l = o.get<Light>()) l->color = c;
  } else {
    r->set_shared_material(recoloured(m, c, false));
  }
}

MaterialPtr RenderPaint::plain(const std::string& name) const {
  auto it = plain_.find(name);
  return it == plain_.end() ? nullptr : it->second;
}

void RenderPaint::set_plain_material(SceneObject& o, const std::string& material) {
  auto* r = o.get<MeshRenderer>();
  MaterialPtr m = plain(material);
  // An unknown material name leaves the object as it is.
  if (r && m) r->set_shared_material(m);
}

void RenderPaint::share_lit_materials(SceneObject& root) {
  for (SceneObject* o : scene_index(root))
    if (auto* r = drawn_by(*o))
      if (r->shared_material()->shader == ShaderKind::Lit) r->set_shared_material(pooled(r->shared_material()));
}

MaterialPtr RenderPaint::pooled(MaterialPtr m) {
  if (!m) return m;
  // The first match wins, so the caller may get a colour slightly off the one it asked for.
  for (const MaterialPtr& p : pool_)
    if (p && same_paint(*p, *m)) return p;
  pool_.push_back(m);
  return m;
}

}  // namespace gy
