#pragma once
// Triangle meshes: vertex arrays, an index list, bounds, and combining several meshes into one.
//
// Winding: in the game's left-handed world, with the standard algebra, every triangle (a, b, c)
// satisfies cross(b - a, c - a) · normal > 0 (the face normal points out of the solid). Seen from
// outside, such a triangle runs clockwise on screen, and the renderer culls accordingly.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/bounds.h"
#include "platform/core/math.h"
#include "platform/render/gpu_slot.h"

namespace gy {

class Mesh {
 public:
  Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;    // unit length, one per vertex
  std::vector<Vec2> uvs;        // one per vertex, or empty
  std::vector<Vec4> tangents;   // xyz and handedness w, for normal maps; or empty
  std::vector<Vec4> colors;     // per-vertex colour multiplied with the material's, or empty (white)
  std::vector<uint32_t> indices;

  size_t vertex_count() const { return positions.size(); }
  size_t triangle_count() const { return indices.size() / 3; }
  const Bounds& bounds() const { return bounds_; }

  // Call after editing the arrays: recomputes the bounds and tells the backend to upload again.
  void changed();
  void recalculate_bounds();
  // Averages face normals over shared vertices (smooth shading).
  void recalculate_normals();
  // Tangents from the uv layout (needed only for normal maps).
  void recalculate_tangents();
  void clear();

  uint64_t version() const { return version_; }
  uint64_t id() const { return id_; }  // unique per mesh object, for sorting draws
  mutable GpuSlot gpu;

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
  uint64_t id_;
};

using MeshPtr = std::shared_ptr<Mesh>;

// One mesh placed by a local-to-world (or any) matrix, for combining.
struct CombineInstance {
  const Mesh* mesh = nullptr;
  Mat4 transform{1.0f};
};

// Appends every instance, transformed, into `out` as one submesh. Normals follow the inverse
// transpose; a mirroring matrix reverses the triangles so the winding rule above still holds.
// Per-vertex arrays that some inputs lack are filled with defaults (white, zero uv).
void combine_meshes(std::span<const CombineInstance> parts, Mesh& out);
MeshPtr combine_meshes(std::span<const CombineInstance> parts);

}  // namespace gy
