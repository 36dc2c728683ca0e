/*
 * Generates meshes for boxes, round solids, wedges, planes and heightfields. The shape functions
 * feed positions, normals and UVs to a Builder, which orients triangles by those normals, while
 * terrain fills its arrays directly and orients triangles upwards. Both paths end in finish, which
 * needs the geometry complete. make_primitive picks a shape from a description and shifts it to
 * its centre, and shared_primitive puts a mutex-guarded cache in front of that.
 */
#include "platform/render/primitives.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace gy {

namespace {

// Builds a mesh vertex by vertex. Triangles are turned to the winding rule of mesh.h against
// their vertices' normals, so each shape only has to get its normals right.
struct Builder {
  Mesh& m;
  // Returns the new vertex's index for use in tri and quad. The normal is normalised here, so
  // callers may pass any length except zero.
  uint32_t v(Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(glm::normalize(n));
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
  }
  // Corner order does not matter to callers: if the face normal opposes the sum of the three
  // vertex normals, b and c are swapped. The vertices must therefore exist, with their final
  // normals, before this is called.
  void tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    if (glm::dot(face, face) < 1e-20f) return;  // degenerate
    if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  // Splits along the a-c diagonal, so the corners must go round the outline; either direction will
  // do, as tri fixes the winding.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  // A flat quad from four corners in order around it.
  void flat_quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Adds four vertices of its own instead of sharing neighbours' corners, which keeps the edges
    // between faces hard.
    quad(v(a, n, {0, 0}), v(b, n, {1, 0}), v(c, n, {1, 1}), v(d, n, {0, 1}));
  }
  void flat_tri(Vec3 a, Vec3 b, Vec3 c, Vec3 n) { tri(v(a, n, {0, 0}), v(b, n, {1, 0}), v(c, n, {0, 1})); }
};

// Must come after the last vertex and index, since tangents are worked out from the mesh as it
// stands at this point.
MeshPtr finish(MeshPtr m, const char* name) {
  m->name = name;
  m->recalculate_tangents();
  m->changed();
  return m;
}

// Fewer than three segments cannot enclose a volume, and the upper bound limits the vertex count:
// 0 becomes 3 and 1000 becomes 256.
int clamp_segments(int s) { return std::clamp(s, 3, 256); }

// A sphere-like grid of rings: each ring has a polar angle and a height offset (a capsule lifts
// its upper half and lowers its lower half).
MeshPtr ring_solid(float radius, int segments, const std::vector<std::pair<float, float>>& rings, const char* name) {
  auto m = std::make_shared<Mesh>();
  Builder b{*m};
  const int S = clamp_segments(segments);
  const int R = static_cast<int>(rings.size());
  const float total = static_cast<float>(std::max(R - 1, 1));
  for (int r = 0; r < R; ++r) {
    const auto [theta, offset] = rings[r];
    // Runs to S inclusive, so the seam has two vertices at one place, with u = 0 and u = 1.
    // Sharing one would squeeze the whole texture backwards into the last segment.
    for (int s = 0; s <= S; ++s) {
      const float phi = 2 * kPi * s / S;
      // Exact poles, so the rows that meet there lose their degenerate triangles.
      const float st = std::abs(std::sin(theta)) < 1e-6f ? 0.0f : std::sin(theta);
      const Vec3 n(st * std::cos(phi), std::cos(theta), st * std::sin(phi));
      // The offset moves the position but not the normal, so the two halves of a capsule keep the
      // shading of a sphere.
      b.v(n * radius + Vec3(0, offset, 0), n, {static_cast<float>(s) / S, 1 - r / total});
    }
  }
  for (int r = 0; r + 1 < R; ++r)
    for (int s = 0; s < S; ++s) {
      // Rows hold S + 1 vertices because of the seam: with 16 segments, row 1 starts at index 17
      // and row 2 at 34.
      const uint32_t a = r * (S + 1) + s, bb = (r + 1) * (S + 1) + s;
      b.tri(a, bb, bb + 1);  // degenerate pole triangles drop out in tri()
      b.tri(a, bb + 1, a + 1);
    }
  return finish(m, name);
}

}  // namespace

// The match is exact and case-sensitive. "cube" is a second name for Box, so primitive_name turns
// it back into "box".
std::optional<PrimitiveKind> parse_primitive(std::string_view n) {
  static const std::pair<const char*, PrimitiveKind> table[] = {
      {"none", PrimitiveKind::None},       {"box", PrimitiveKind::Box},       {"cube", PrimitiveKind::Box},
      {"cylinder", PrimitiveKind::Cylinder}, {"sphere", PrimitiveKind::Sphere}, {"capsule", PrimitiveKind::Capsule},
      {"wedge", PrimitiveKind::Wedge},     {"cone", PrimitiveKind::Cone},     {"plane", PrimitiveKind::Plane},
  };
  for (auto& [name, k] : table)
    if (n == name) return k;
  return std::nullopt;
}

const char* primitive_name(PrimitiveKind k) {
  switch (k) {
    case PrimitiveKind::None: return "none";
    case PrimitiveKind::Box: return "box";
    case PrimitiveKind::Cylinder: return "cylinder";
    case PrimitiveKind::Sphere: return "sphere";
    case PrimitiveKind::Capsule: return "capsule";
    case PrimitiveKind::Wedge: return "wedge";
    case PrimitiveKind::Cone: return "cone";
    case PrimitiveKind::Plane: return "plane";
  }
  return "none";
}

MeshPtr make_box(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  Builder b{*m};
  const Vec3 h = size * 0.5f;
  // Each face: its normal and two in-face axes u, v with cross(u, v) == normal.
  const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (auto& f : faces) {
    // Multiplying by h picks the half length along each axis. For size (2, 4, 6) the +x face has c
    // = (1, 0, 0), u = (0, 2, 0) and v = (0, 0, 3), so its corners run from (1, -2, -3) to (1, 2,
    // 3).
    const Vec3 c = f[0] * h, u = f[1] * h, v = f[2] * h;
    b.flat_quad(c - u - v, c + u - v, c + u + v, c - u + v, f[0]);
  }
  return finish(m, "box");
}

MeshPtr make_cylinder(float radius, float height, int segments, bool smooth) {
  auto m = std::make_shared<Mesh>();
  Builder b{*m};
  const int S = clamp_segments(segments);
  const float hy = height * 0.5f;
  auto rim = [&](int s) {
    const float phi = 2 * kPi * s / S;
    return Vec3(std::cos(phi), 0, std::sin(phi));
  };
  if (smooth) {
    // Columns are shared between neighbouring segments so the shading blends across them. Column s
    // stores its bottom vertex at 2s and its top one at 2s + 1, the layout the quad indices below
    // rely on.
    for (int s = 0; s <= S; ++s) {
      const Vec3 n = rim(s);
      b.v(n * radius + Vec3(0, -hy, 0), n, {static_cast<float>(s) / S, 0});
      b.v(n * radius + Vec3(0, hy, 0), n, {static_cast<float>(s) / S, 1});
    }
    for (int s = 0; s < S; ++s) b.quad(2 * s, 2 * s + 1, 2 * s + 3, 2 * s + 2);
  } else {
    for (int s = 0; s < S; ++s) {
      const Vec3 a = rim(s) * radius, c = rim(s + 1) * radius;
      // The facet looks along the bisector of its two edges. With at least three segments the
      // edges are at most 120 degrees apart, so the sum cannot be zero.
      const Vec3 n = glm::normalize(rim(s) + rim(s + 1));
      b.flat_quad(a + Vec3(0, -hy, 0), c + Vec3(0, -hy, 0), c + Vec3(0, hy, 0), a + Vec3(0, hy, 0), n);
    }
  }
  // The caps get their own rim vertices because their normals point straight up or down, unlike
  // those of the wall at the same positions.
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 n(0, side, 0);
    const uint32_t centre = b.v(Vec3(0, side * hy, 0), n, {0.5f, 0.5f});
    const uint32_t first = static_cast<uint32_t>(m->positions.size());
    for (int s = 0; s <= S; ++s) {
      const Vec3 r = rim(s);
      b.v(r * radius + Vec3(0, side * hy, 0), n, {0.5f + r.x * 0.5f, 0.5f + r.z * 0.5f});
    }
    for (int s = 0; s < S; ++s) b.tri(centre, first + s, first + s + 1);
  }
  return finish(m, "cylinder");
}

MeshPtr make_sphere(float radius, int segments, int rings) {
  // A ring count of 2 or more is used up to 256; anything lower is derived from the segments. The
  // default 16 segments give 8 bands between 9 rings, and 3 segments give 1, raised to 2 so there
  // is a ring between the poles.
  const int R = rings > 1 ? std::min(rings, 256) : std::max(clamp_segments(segments) / 2, 2);
  std::vector<std::pair<float, float>> rs;
  for (int r = 0; r <= R; ++r) rs.emplace_back(kPi * r / R, 0.0f);
  return ring_solid(radius, segments, rs, "sphere");
}

MeshPtr make_capsule(float radius, float height, int segments) {
  // Half the length of the straight part: radius 0.5 and height 2 give 0.5. At or below the
  // diameter it is 0 and the halves meet as a sphere.
  const float c = std::max(height * 0.5f - radius, 0.0f);
  int R = std::max(clamp_segments(segments) / 2, 2);
  // An even R puts ring R / 2 exactly on the equator. The loops below both emit that ring, once
  // raised and once lowered, and the strip between the two copies is the straight wall. When c is
  // 0 the copies coincide and tri drops the strip.
  if (R % 2) ++R;
  std::vector<std::pair<float, float>> rs;
  for (int r = 0; r <= R / 2; ++r) rs.emplace_back(kPi * r / R, c);
  for (int r = R / 2; r <= R; ++r) rs.emplace_back(kPi * r / R, -c);
  return ring_solid(radius, segments, rs, "capsule");
}

MeshPtr make_wedge(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  Builder b{*m};
  const Vec3 h = size * 0.5f;
  // b0 to b3 go round the bottom; t2 and t3 sit directly above b2 and b3.
  const Vec3 b0(-h.x, -h.y, -h.z), b1(h.x, -h.y, -h.z), b2(h.x, -h.y, h.z), b3(-h.x, -h.y, h.z);
  const Vec3 t2(h.x, h.y, h.z), t3(-h.x, h.y, h.z);
  b.flat_quad(b0, b1, b2, b3, {0, -1, 0});                              // bottom
  b.flat_quad(b3, b2, t2, t3, {0, 0, 1});                               // vertical face
  // Perpendicular to the slope's rising edge (0, size.y, size.z), as the dot product size.z *
  // size.y - size.y * size.z is 0. A unit cube's slope gets about (0, 0.71, -0.71).
  b.flat_quad(b0, b1, t2, t3, glm::normalize(Vec3(0, size.z, -size.y)));  // slope
  b.flat_tri(b1, b2, t2, {1, 0, 0});
  b.flat_tri(b0, b3, t3, {-1, 0, 0});
  return finish(m, "wedge");
}

MeshPtr make_cone(float radius, float height, int segments, bool smooth) {
  auto m = std::make_shared<Mesh>();
  Builder b{*m};
  const int S = clamp_segments(segments);
  const float hy = height * 0.5f;
  // Takes a fraction, unlike the cylinder's rim, so the middle of a segment can be asked for as s
  // + 0.5.
  auto rim = [&](float s) {
    const float phi = 2 * kPi * s / S;
    return Vec3(std::cos(phi), 0, std::sin(phi));
  };
  // Perpendicular to the side line from the rim to the apex. Radius 1 and height 2 give 2 parts
  // outwards to 1 part up before normalising; a taller cone has flatter normals.
  auto slant = [&](Vec3 dir) { return glm::normalize(Vec3(dir.x * height, radius, dir.z * height)); };
  for (int s = 0; s < S; ++s) {
    const Vec3 r0 = rim(s), r1 = rim(s + 1), mid = rim(s + 0.5f);
    const Vec3 n0 = smooth ? slant(r0) : slant(mid), n1 = smooth ? slant(r1) : slant(mid);
    const uint32_t a = b.v(r0 * radius + Vec3(0, -hy, 0), n0, {static_cast<float>(s) / S, 0});
    const uint32_t c = b.v(r1 * radius + Vec3(0, -hy, 0), n1, {static_cast<float>(s + 1) / S, 0});
    // The apex is repeated per segment with that segment's middle normal, since a single shared
    // vertex would have one normal for all directions.
    const uint32_t apex = b.v(Vec3(0, hy, 0), slant(mid), {(s + 0.5f) / S, 1});
    b.tri(a, c, apex);
  }
  const Vec3 down(0, -1, 0);
  const uint32_t centre = b.v(Vec3(0, -hy, 0), down, {0.5f, 0.5f});
  const uint32_t first = static_cast<uint32_t>(m->positions.size());
  for (int s = 0; s <= S; ++s) {
    const Vec3 r = rim(s);
    b.v(r * radius + Vec3(0, -hy, 0), down, {0.5f + r.x * 0.5f, 0.5f + r.z * 0.5f});
  }
  for (int s = 0; s < S; ++s) b.tri(centre, first + s, first + s + 1);
  return finish(m, "cone");
}

MeshPtr make_plane(Vec2 size, int subdivisions) {
  auto m = std::make_shared<Mesh>();
  Builder b{*m};
  const int n = std::clamp(subdivisions, 1, 256);
  const Vec3 up(0, 1, 0);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
      b.v(Vec3((u - 0.5f) * size.x, 0, (v - 0.5f) * size.y), up, {u, v});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Rows are n + 1 vertices long. With n = 2, cell 0 uses vertices 0, 1, 4 and 3, going round
      // the cell.
      const uint32_t a = j * (n + 1) + i;
      b.quad(a, a + 1, a + n + 2, a + n + 1);
    }
  return finish(m, "plane");
}

namespace {
MeshPtr make_centered_primitive(const PrimitiveDesc& d);
}

MeshPtr make_primitive(const PrimitiveDesc& d) {
  MeshPtr m = make_centered_primitive(d);
  // Moving a mesh leaves its normals and tangents as they were, so changed() is the only step of
  // finish to repeat. Kind None arrives here as null and is passed on.
  if (m && d.center != Vec3(0)) {
    for (auto& p : m->positions) p += d.center;
    m->changed();
  }
  return m;
}

namespace {
MeshPtr make_centered_primitive(const PrimitiveDesc& d) {
  const Vec3 s = d.size;
  switch (d.kind) {
    case PrimitiveKind::Box: return make_box(s);
    case PrimitiveKind::Cylinder: return make_cylinder(s.x * 0.5f, s.y, d.segments, d.smooth);
    case PrimitiveKind::Sphere: return make_sphere(s.x * 0.5f, d.segments);
    case PrimitiveKind::Capsule: return make_capsule(s.x * 0.5f, s.y, d.segments);
    case PrimitiveKind::Wedge: return make_wedge(s);
    case PrimitiveKind::Cone: return make_cone(s.x * 0.5f, s.y, d.segments, d.smooth);
    // A plane treats segments as subdivisions per side, so the description's default of 16 gives
    // 256 cells; zero or less gives a single cell.
    case PrimitiveKind::Plane: return make_plane(Vec2(s.x, s.z), d.segments > 0 ? std::min(d.segments, 256) : 1);
    case PrimitiveKind::None: break;
  }
  return nullptr;
}
}  // namespace

MeshPtr shared_primitive(const PrimitiveDesc& d) {
  using Key = std::tuple<int, float, float, float, int, bool, float, float, float>;
  static std::mutex mu;
  static std::map<Key, MeshPtr> cache;
  // Holds every field of PrimitiveDesc. A field added there must be added here too, or
  // descriptions that differ only in it would get the same mesh.
  const Key k{static_cast<int>(d.kind), d.size.x, d.size.y, d.size.z, d.segments, d.smooth,
              d.center.x, d.center.y, d.center.z};
  // Held while the mesh is built, so two threads asking for the same new shape cannot both build
  // it. Entries are not evicted, and a null result is not stored.
  std::lock_guard lock(mu);
  auto it = cache.find(k);
  if (it != cache.end()) return it->second;
  MeshPtr m = make_primitive(d);
  if (m) cache.emplace(k, m);
  return m;
}

namespace {

MeshPtr build_terrain(int cx, int cz, Vec2 size, bool flat, const std::function<float(int, int)>& h,
                      const std::function<Vec4(Vec3, Vec3)>& color) {
  auto m = std::make_shared<Mesh>();
  cx = std::clamp(cx, 1, 2048);
  cz = std::clamp(cz, 1, 2048);
  // Turns grid indices into a position, with the grid centred in x and z. The flat path calls
  // this, and so h, several times for one grid point; h must return the same height each time or
  // cracks open between triangles.
  auto point = [&](int i, int j) {
    return Vec3(-size.x * 0.5f + size.x * i / cx, h(i, j), -size.y * 0.5f + size.y * j / cz);
  };
  auto uv = [&](int i, int j) { return Vec2(static_cast<float>(i) / cx, static_cast<float>(j) / cz); };
  // Each cell splits along alternating diagonals, which reads less like a grid.
  auto cell_tris = [&](int i, int j, auto&& emit) {
    // Odd cells are cut from c[0] to c[2], even ones from c[1] to c[3].
    const bool alt = (i + j) % 2;
    const int c[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
    if (alt) {
      emit(c[0], c[1], c[2]);
      emit(c[0], c[2], c[3]);
    } else {
      emit(c[0], c[1], c[3]);
      emit(c[1], c[2], c[3]);
    }
  };
  if (flat) {
    // Two triangles a cell with three vertices of their own each: 64 x 64 cells make 24576
    // vertices.
    m->positions.reserve(static_cast<size_t>(cx) * cz * 6);
    for (int j = 0; j < cz; ++j)
      for (int i = 0; i < cx; ++i)
        cell_tris(i, j, [&](const int* a, const int* b, const int* c) {
          const Vec3 pa = point(a[0], a[1]), pb = point(b[0], b[1]), pc = point(c[0], c[1]);
          // For positive sizes the corners arrive in an order whose cross product points down: (1,
          // 0, 0) x (1, 0, 1) is (0, -1, 0). The normal is then negated and the indices are
          // reversed to match.
          Vec3 n = glm::normalize(glm::cross(pb - pa, pc - pa));
          const bool up = n.y >= 0;
          if (!up) n = -n;
          // Sampled once at the triangle's centroid and given to its three vertices, so a facet
          // has a single colour.
          const Vec4 col = color ? color((pa + pb + pc) / 3.0f, n) : Vec4(1);
          const uint32_t base = static_cast<uint32_t>(m->positions.size());
          for (auto [p, t] : {std::pair{pa, uv(a[0], a[1])}, std::pair{pb, uv(b[0], b[1])}, std::pair{pc, uv(c[0], c[1])}}) {
            m->positions.push_back(p);
            m->normals.push_back(n);
            m->uvs.push_back(t);
            m->colors.push_back(col);
          }
          if (up)
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
          else
            m->indices.insert(m->indices.end(), {base, base + 2, base + 1});
        });
  } else {
    // The whole grid goes in before the indices, because the winding test below reads finished
    // positions through idx.
    for (int j = 0; j <= cz; ++j)
      for (int i = 0; i <= cx; ++i) {
        m->positions.push_back(point(i, j));
        m->uvs.push_back(uv(i, j));
      }
    const auto idx = [&](const int* p) { return static_cast<uint32_t>(p[1] * (cx + 1) + p[0]); };
    for (int j = 0; j < cz; ++j)
      for (int i = 0; i < cx; ++i)
        cell_tris(i, j, [&](const int* a, const int* b, const int* c) {
          const Vec3 n = glm::cross(m->positions[idx(b)] - m->positions[idx(a)], m->positions[idx(c)] - m->positions[idx(a)]);
          if (n.y >= 0)
            m->indices.insert(m->indices.end(), {idx(a), idx(b), idx(c)});
          else
            m->indices.insert(m->indices.end(), {idx(a), idx(c), idx(b)});
        });
    // Normals must come before the colours, which are chosen from them. Without a colour function
    // the colour array stays empty here, whereas the flat path fills it with white.
    m->recalculate_normals();
    if (color)
      for (size_t v = 0; v < m->positions.size(); ++v) m->colors.push_back(color(m->positions[v], m->normals[v]));
  }
  return finish(m, "terrain");
}

}  // namespace

MeshPtr make_terrain(const TerrainDesc& d) {
  const int cx = std::clamp(d.cells_x, 1, 2048), cz = std::clamp(d.cells_z, 1, 2048);
  // Repeats the x and z formula of build_terrain's point, so the height is sampled exactly where
  // the vertex will stand.
  auto h = [&](int i, int j) {
    if (!d.height) return 0.0f;
    return d.height(-d.size.x * 0.5f + d.size.x * i / cx, -d.size.y * 0.5f + d.size.y * j / cz);
  };
  return build_terrain(cx, cz, d.size, d.flat, h, d.color);
}

MeshPtr make_terrain(const std::vector<float>& heights, int cells_x, int cells_z, Vec2 size, bool flat,
                     std::function<Vec4(Vec3, Vec3)> color) {
  // Bad counts are refused, not clamped, since a changed count would no longer fit the row length
  // of the data. The range tests come first, so the product cannot overflow; 2 x 1 cells need 3 *
  // 2 = 6 heights.
  if (cells_x < 1 || cells_z < 1 || cells_x > 2048 || cells_z > 2048 ||
      heights.size() != static_cast<size_t>(cells_x + 1) * (cells_z + 1))
    return nullptr;
  auto h = [&](int i, int j) { return heights[static_cast<size_t>(j) * (cells_x + 1) + i]; };
  return build_terrain(cells_x, cells_z, size, flat, h, color);
}

}  // namespace gy
