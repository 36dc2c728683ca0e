/*
 * Supplies the mesh an object draws: one set in code, or a shared primitive looked up from the
 * configured fields on demand. mesh() compares the fields with those of the last lookup, so edits
 * take effect at its next call; set_mesh() switches that off and set_primitive() switches it on
 * again.
 */
#include "platform/render/mesh_filter.h"

namespace gy {

PrimitiveDesc MeshFilter::primitive_desc() const {
  PrimitiveDesc d;
  d.kind = parse_primitive(primitive).value_or(PrimitiveKind::None);
  d.size = size;
  d.segments = segments;
  d.smooth = smooth;
  d.center = center;
  return d;
}

const MeshPtr& MeshFilter::mesh() const {
  if (!custom_) {
    // Asked for every frame: the name is parsed again only when a field changed.
    const bool same = mesh_ && primitive == built_primitive_ && size == built_.size && segments == built_.segments &&
                      smooth == built_.smooth && center == built_.center;
    if (!same) {
      const PrimitiveDesc d = primitive_desc();
      built_primitive_ = primitive;
      if (!mesh_ || !(d == built_)) {
        built_ = d;
        mesh_ = d.kind == PrimitiveKind::None ? nullptr : shared_primitive(d);
      }
    }
  }
  return mesh_;
}

void MeshFilter::set_mesh(MeshPtr m) {
  mesh_ = std::move(m);
  custom_ = true;
}

// A primitive needs no handing over, since the copy looks it up from its own fields.
void MeshFilter::share_assets(Component& copy) const {
  if (custom_) static_cast<MeshFilter&>(copy).set_mesh(mesh_);
}

void MeshFilter::set_primitive(const PrimitiveDesc& d) {
  primitive = primitive_name(d.kind);
  size = d.size;
  segments = d.segments;
  smooth = d.smooth;
  center = d.center;
  custom_ = false;
  mesh_.reset();
}

}  // namespace gy
