#pragma once
// Draws the mesh of the MeshFilter on the same object with a material.
//
// Materials are shared: shared_material() is the object every renderer copied from one
// template draws with, so changing it changes them all. instance_material() gives this renderer
// its own copy the first time it is called (later calls return the same copy), which is what a
// per-block colour needs. When no material is set, one is made from the configured fields on
// first use; a template's copies then share that one material.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace gy {

struct MeshFilter;

struct MeshRenderer : ComponentOf<MeshRenderer> {
  GY_COMPONENT_NAME("MeshRenderer")

  // Configured: the starting material.
  std::string shader = "lit";                // "lit", "additive", "unlit"
  Color color{1, 1, 1, 1};                   // main colour
  Color tint{0.5f, 0.5f, 0.5f, 0.5f};        // tint colour of additive materials
  Color emission{0, 0, 0, 1};
  std::string texture;                       // a builtin_texture() name, or ""
  std::string normal_map;
  float smoothness = 0.2f;
  Vec2 texture_scale{1, 1};
  bool cast_shadows = true;
  bool receive_shadows = true;
  // Also drawn faintly where something stands in front of it: a marker the player must find
  // behind the machine (a control button's arrows).
  bool show_through = false;

  void fields(FieldVisitor& f) override {
    f("shader", shader);
    f("color", color);
    f("tint", tint);
    f("emission", emission);
    f("texture", texture);
    f("normal_map", normal_map);
    f("smoothness", smoothness);
    f("texture_scale", texture_scale);
    f("cast_shadows", cast_shadows);
    f("receive_shadows", receive_shadows);
    f("show_through", show_through);
  }

  // A copy draws with its original's materials (see the top of this file).
  void share_assets(Component& copy) const override;

  // The first material. Never null after the first call.
  const MaterialPtr& shared_material() const;
  void set_shared_material(MaterialPtr m);
  void set_material(MaterialPtr m) { set_shared_material(std::move(m)); }
  // This renderer's own material (a copy of the shared one made on the first call).
  const MaterialPtr& instance_material();
  // All materials; only the first one is drawn (meshes have one submesh).
  const std::vector<MaterialPtr>& materials() const;
  void set_materials(std::vector<MaterialPtr> list);

  // The mesh of the MeshFilter on this object, or null.
  MeshFilter* filter() const;
  const Mesh* mesh() const;
  // The mesh's bounds in world space (empty without a mesh).
  Bounds world_bounds() const;

  // Engine bookkeeping: the renderer tells us when our object's filter goes.
  void forget_filter() { filter_ = nullptr; }
  // Asks the memory system for what drawing reads next of this renderer (its object, filter and
  // materials); a hint only.
  void prefetch() const {
    __builtin_prefetch(object());
    __builtin_prefetch(filter_);
    __builtin_prefetch(materials_.data());
  }
  // The renderer's slot for this component in its list, or kNoSlot.
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);
  size_t render_slot_ = kNoSlot;

 private:
  mutable std::vector<MaterialPtr> materials_;
  mutable MeshFilter* filter_ = nullptr;
  bool own_instance_ = false;
};

// The material made from a renderer's configured fields (what shared_material() starts with).
MaterialPtr material_from_fields(const MeshRenderer& r);

}  // namespace gy
