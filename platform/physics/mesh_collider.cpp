/*
 * Describes a mesh shape to the physics from the shared mesh when one is set, else from the
 * component's own arrays.
 */
#include "platform/physics/mesh_collider.h"

namespace gy {

void MeshCollider::fields(FieldVisitor& f) {
  Collider::fields(f);
  f("convex", convex);
  f("vertices", vertices);
  f("triangles", triangles);
}

const std::vector<Vec3>* MeshCollider::mesh_vertices() const { return mesh_ ? &mesh_->vertices : &vertices; }
const std::vector<int>* MeshCollider::mesh_indices() const { return mesh_ ? &mesh_->triangles : &triangles; }

void MeshCollider::set_mesh(std::shared_ptr<const MeshData> mesh) {
  mesh_ = std::move(mesh);
  // The new version marks the change even when the vertex and index counts stay the same.
  ++version_;
}

void MeshCollider::share_assets(Component& copy) const {
  if (mesh_) static_cast<MeshCollider&>(copy).set_mesh(mesh_);
}

ShapeParams MeshCollider::shape_params() const {
  ShapeParams p;
  p.kind = convex ? ShapeParams::Kind::ConvexMesh : ShapeParams::Kind::ConcaveMesh;
  p.center = center;
  const std::vector<Vec3>* v = mesh_vertices();
  const std::vector<int>* i = mesh_indices();
  // Borrowed pointer: it dangles once the array reallocates or the shared mesh is released.
  p.mesh = v->data();
  p.mesh_vertices = v->size();
  p.mesh_indices = i->size();
  p.mesh_version = version_;
  return p;
}

}  // namespace gy
