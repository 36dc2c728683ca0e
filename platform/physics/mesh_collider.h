#pragma once
// A collider made from triangles: the convex hull of the vertices when `convex` is set, else the
// triangle mesh itself (concave). The vertices come either from the configured fields or from a
// shared MeshData that a mesh provider hands over.
//
// A concave mesh on a dynamic body collides with convex shapes but not with other concave meshes
// (terrain); its mass share and inertia come from its bounds. Use convex meshes for moving parts.
#include <memory>

#include "platform/physics/collider.h"

namespace gy {

struct MeshData {
  std::vector<Vec3> vertices;  // object space
  std::vector<int> triangles;  // three indices per triangle
};

class MeshCollider : public ColliderOf<MeshCollider> {
 public:
  GY_COMPONENT_NAME("MeshCollider")
  bool convex = false;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;

  void fields(FieldVisitor& f) override;
  ShapeParams shape_params() const override;
  const std::vector<Vec3>* mesh_vertices() const override;
  const std::vector<int>* mesh_indices() const override;

  // Uses shared vertex data in place of the fields (nullptr: back to the fields).
  void set_mesh(std::shared_ptr<const MeshData> mesh);
  // A copy collides with the vertex data its original was given.
  void share_assets(Component& copy) const override;
  const std::shared_ptr<const MeshData>& mesh() const { return mesh_; }
  // Call after editing `vertices` or `triangles` in place.
  void mesh_changed() { ++version_; }

 private:
  std::shared_ptr<const MeshData> mesh_;
  uint64_t version_ = 0;
};

}  // namespace gy
