#pragma once
// Holds the mesh an object draws. The content names a primitive and its size; code may set any
// mesh instead (a terrain, a combined mesh).
#include <string>

#include "platform/core/component.h"
#include "platform/render/mesh.h"
#include "platform/render/primitives.h"

namespace gy {

struct MeshFilter : ComponentOf<MeshFilter> {
  GY_COMPONENT_NAME("MeshFilter")

  // Configured: the primitive ("box", "cylinder", "sphere", "capsule", "wedge", "cone", "plane"
  // or "" for a mesh set in code) and its size as primitives.h reads it.
  std::string primitive;
  Vec3 size{1};
  int segments = 16;
  bool smooth = true;
  Vec3 center{0};  // the shape's centre in object space

  void fields(FieldVisitor& f) override {
    f("primitive", primitive);
    f("size", size);
    f("center", center);
    f("segments", segments);
    f("smooth", smooth);
  }

  // The mesh; a configured primitive is made on first use (shared with every filter that
  // describes the same shape). Null when there is none.
  const MeshPtr& mesh() const;
  // Sets a mesh of this filter's own; the configured primitive no longer applies.
  void set_mesh(MeshPtr m);
  void set_primitive(const PrimitiveDesc& d);
  // A copy draws the mesh its original was given in code.
  void share_assets(Component& copy) const override;
  PrimitiveDesc primitive_desc() const;

 private:
  mutable MeshPtr mesh_;
  mutable PrimitiveDesc built_;
  mutable std::string built_primitive_;  // the name `built_` was parsed from
  bool custom_ = false;
};

}  // namespace gy
