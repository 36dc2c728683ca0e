/*
 * Resolves what a renderer draws: its material list, and the mesh and bounds found through the
 * MeshFilter on the same object. The first material is made on demand, and own_instance_ records
 * whether slot 0 holds a clone made for this renderer. The setters clear that flag, so the next
 * instance_material() call clones again.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/scene_object.h"
#include "platform/render/mesh_filter.h"

namespace gy {

// Reads the fields once, so later edits to them do not reach a material already made. An unknown
// shader name gives a lit material.
MaterialPtr material_from_fields(const MeshRenderer& r) {
  auto m = std::make_shared<Material>();
  m->shader = parse_shader(r.shader).value_or(ShaderKind::Lit);
  m->color = r.color;
  m->tint_color = r.tint;
  m->emission = r.emission;
  m->smoothness = r.smoothness;
  m->texture_scale = r.texture_scale;
  if (!r.texture.empty()) m->main_texture = builtin_texture(r.texture);
  if (!r.normal_map.empty()) m->normal_map = builtin_texture(r.normal_map);
  return m;
}

// A copy shares the original's materials (making them first, so a template's copies all draw
// with one material) but not its instance: its own instance_material() copies again.
void MeshRenderer::share_assets(Component& copy) const {
  shared_material();
  static_cast<MeshRenderer&>(copy).materials_ = materials_;
}

const MaterialPtr& MeshRenderer::shared_material() const {
  if (materials_.empty()) materials_.push_back(material_from_fields(*this));
  // A list given to set_materials() may start with null; filling the slot keeps the result usable.
  if (!materials_[0]) materials_[0] = material_from_fields(*this);
  return materials_[0];
}

void MeshRenderer::set_shared_material(MaterialPtr m) {
  if (materials_.empty())
    materials_.push_back(std::move(m));
  else
    materials_[0] = std::move(m);
  own_instance_ = false;
}

const MaterialPtr& MeshRenderer::instance_material() {
  if (!own_instance_) {
    // Only this renderer's slot is replaced; others drawing with the shared material keep the old
    // object.
    MaterialPtr copy = shared_material()->clone();
    materials_[0] = std::move(copy);
    own_instance_ = true;
  }
  return materials_[0];
}

const std::vector<MaterialPtr>& MeshRenderer::materials() const {
  shared_material();
  return materials_;
}

void MeshRenderer::set_materials(std::vector<MaterialPtr> list) {
  materials_ = std::move(list);
  own_instance_ = false;
}

MeshFilter* MeshRenderer::filter() const {
  // The pointer is cached without ownership, so forget_filter() has to be called when the filter
  // goes. A failed search is not remembered, so a filter added later is still found.
  if (!filter_ && object()) filter_ = obj().get<MeshFilter>();
  return filter_;
}

const Mesh* MeshRenderer::mesh() const {
  MeshFilter* f = filter();
  return f ? f->mesh().get() : nullptr;
}

Bounds MeshRenderer::world_bounds() const {
  const Mesh* m = mesh();
  if (!m || !object()) return {};
  return m->bounds().transformed(obj().world_matrix());
}

}  // namespace gy
