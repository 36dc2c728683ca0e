/*
 * Keeps a mesh's derived data in step with its arrays and merges several meshes into one. The
 * arrays are public, so whoever edits them must finish with changed(), which rebuilds the bounds
 * and then raises the version; clear(), assignment and combine_meshes() do this themselves.
 * Normals and tangents are recomputed only on request, and normals come first, because tangents
 * are made perpendicular to them.
 */
#include "platform/render/mesh.h"

#include <atomic>

namespace gy {

namespace {
uint64_t next_mesh_id() {
  static std::atomic<uint64_t> counter{1};
  return counter++;
}
}  // namespace

Mesh::Mesh() : id_(next_mesh_id()) {}

// The version and the gpu slot are left out on purpose of identity: the copy starts at version 1
// with a fresh slot and its own id.
Mesh::Mesh(const Mesh& o)
    : name(o.name), positions(o.positions), normals(o.normals), uvs(o.uvs), tangents(o.tangents), colors(o.colors),
      indices(o.indices), bounds_(o.bounds_), id_(next_mesh_id()) {}

Mesh& Mesh::operator=(const Mesh& o) {
  if (this == &o) return *this;
  name = o.name;
  positions = o.positions;
  normals = o.normals;
  uvs = o.uvs;
  tangents = o.tangents;
  colors = o.colors;
  indices = o.indices;
  // Raises this mesh's own version instead of taking the source's, so the new contents never
  // appear under a number this object has already used.
  changed();
  return *this;
}

void Mesh::changed() {
  recalculate_bounds();
  ++version_;
}

void Mesh::clear() {
  positions.clear();
  normals.clear();
  uvs.clear();
  tangents.clear();
  colors.clear();
  indices.clear();
  changed();
}

void Mesh::recalculate_bounds() {
  // Starting from an empty box lets the bounds shrink when vertices were removed.
  bounds_ = Bounds{};
  for (const Vec3& p : positions) bounds_.encapsulate(p);
}

void Mesh::recalculate_normals() {
  normals.assign(positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // Left unnormalized: its length is twice the triangle's area, so larger faces weigh more in
    // the vertex average.
    const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n, normals[b] += n, normals[c] += n;
  }
  for (Vec3& n : normals) {
    const float l = glm::length(n);
    // A vertex used by no triangle, or only by ones without area, has no direction to normalize
    // and gets straight up.
    n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
  }
}

void Mesh::recalculate_tangents() {
  tangents.assign(positions.size(), Vec4(1, 0, 0, 1));
  if (uvs.size() != positions.size()) return;
  std::vector<Vec3> tan(positions.size(), Vec3(0)), bit(positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    const Vec3 e1 = positions[b] - positions[a], e2 = positions[c] - positions[a];
    const Vec2 d1 = uvs[b] - uvs[a], d2 = uvs[c] - uvs[a];
    const float det = d1.x * d2.y - d2.x * d1.y;
    // A triangle whose uvs cover no area gives no direction and would divide by zero; its vertices
    // rely on their other triangles or the fallback below.
    if (std::abs(det) < 1e-12f) continue;
    const float r = 1.0f / det;
    const Vec3 t = (e1 * d2.y - e2 * d1.y) * r;
    const Vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t v : {a, b, c}) tan[v] += t, bit[v] += bt;
  }
  for (size_t v = 0; v < positions.size(); ++v) {
    const Vec3 n = v < normals.size() ? normals[v] : Vec3(0, 1, 0);
    Vec3 t = tan[v] - n * glm::dot(n, tan[v]);
    const float l = glm::length(t);
    if (l < 1e-8f) {
      // Any unit vector perpendicular to n will do. The x axis serves unless n lies within about
      // 26 degrees of it, where the cross product shrinks towards zero; then the y axis is used.
      t = std::abs(n.x) < 0.9f ? glm::normalize(glm::cross(Vec3(1, 0, 0), n)) : glm::normalize(glm::cross(Vec3(0, 1, 0), n));
    } else {
      t /= l;
    }
    // w is -1 where the uv layout is mirrored, so that cross(n, t) * w points to the bitangent's
    // side.
    const float w = glm::dot(glm::cross(n, t), bit[v]) < 0 ? -1.0f : 1.0f;
    tangents[v] = Vec4(t, w);
  }
}

// `out` may already hold vertices, which stay in front. It must not also be one of the parts,
// because each part is read while `out` grows.
void combine_meshes(std::span<const CombineInstance> parts, Mesh& out) {
  bool any_uv = !out.uvs.empty(), any_tan = !out.tangents.empty(), any_col = !out.colors.empty();
  size_t extra = 0;
  for (const auto& p : parts) {
    if (!p.mesh) continue;
    any_uv |= !p.mesh->uvs.empty();
    any_tan |= !p.mesh->tangents.empty();
    any_col |= !p.mesh->colors.empty();
    extra += p.mesh->vertex_count();
  }
  const size_t base_count = out.positions.size();
  // Arrays the target lacks get defaults for its existing vertices first.
  if (any_uv) out.uvs.resize(base_count, Vec2(0));
  if (any_tan) out.tangents.resize(base_count, Vec4(1, 0, 0, 1));
  if (any_col) out.colors.resize(base_count, Vec4(1));
  out.normals.resize(base_count, Vec3(0, 1, 0));
  out.positions.reserve(base_count + extra);
  out.normals.reserve(base_count + extra);

  for (const auto& p : parts) {
    if (!p.mesh) continue;
    const Mesh& m = *p.mesh;
    // Indices are shifted past the vertices already there: with 8 in place, a part's index 3
    // becomes 11.
    const uint32_t base = static_cast<uint32_t>(out.positions.size());
    const glm::mat3 lin(p.transform);
    const glm::mat3 nrm = glm::transpose(glm::inverse(lin));
    // A negative determinant turns the part inside out. Both the triangle order and the tangent's
    // w must flip with it, or faces would be culled from the wrong side and normal maps lit
    // backwards.
    const bool mirrored = glm::determinant(lin) < 0;
    for (size_t v = 0; v < m.vertex_count(); ++v) {
      out.positions.push_back(Vec3(p.transform * Vec4(m.positions[v], 1)));
      const Vec3 n = v < m.normals.size() ? nrm * m.normals[v] : Vec3(0, 1, 0);
      const float l = glm::length(n);
      out.normals.push_back(l > 1e-12f ? n / l : Vec3(0, 1, 0));
      if (any_uv) out.uvs.push_back(v < m.uvs.size() ? m.uvs[v] : Vec2(0));
      if (any_tan) {
        const Vec4 t = v < m.tangents.size() ? m.tangents[v] : Vec4(1, 0, 0, 1);
        Vec3 tt = lin * Vec3(t);
        const float tl = glm::length(tt);
        out.tangents.push_back(Vec4(tl > 1e-12f ? tt / tl : Vec3(1, 0, 0), mirrored ? -t.w : t.w));
      }
      if (any_col) out.colors.push_back(v < m.colors.size() ? m.colors[v] : Vec4(1));
    }
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      out.indices.push_back(base + m.indices[i]);
      if (mirrored) {
        out.indices.push_back(base + m.indices[i + 2]);
        out.indices.push_back(base + m.indices[i + 1]);
      } else {
        out.indices.push_back(base + m.indices[i + 1]);
        out.indices.push_back(base + m.indices[i + 2]);
      }
    }
  }
  out.changed();
}

MeshPtr combine_meshes(std::span<const CombineInstance> parts) {
  auto m = std::make_shared<Mesh>();
  m->name = "Combined mesh";
  combine_meshes(parts, *m);
  return m;
}

}  // namespace gy
