#pragma once
// Procedural meshes: the shapes blocks, the world and effects are made of, sized from data.
// Every shape is centred on its origin unless said otherwise; lengths are world units.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh.h"

namespace gy {

enum class PrimitiveKind { None, Box, Cylinder, Sphere, Capsule, Wedge, Cone, Plane };

// A shape as the content describes it. `size` is read per shape:
//   box, wedge: the three side lengths;  plane: x and z side lengths (y ignored);
//   cylinder, cone, capsule: x is the diameter, y the height (along y);  sphere: x is the diameter.
struct PrimitiveDesc {
  PrimitiveKind kind = PrimitiveKind::None;
  Vec3 size{1};
  int segments = 16;    // around the y axis for round shapes; subdivisions of a plane [Limit: 3..256]
  bool smooth = true;   // round surfaces with smooth normals; false gives faceted ones
  Vec3 center{0};       // where the shape's centre sits in object space (a block resting on its anchor)
  bool operator==(const PrimitiveDesc&) const = default;
};

std::optional<PrimitiveKind> parse_primitive(std::string_view name);  // "box", "cylinder", ...
const char* primitive_name(PrimitiveKind k);

MeshPtr make_box(Vec3 size);
MeshPtr make_cylinder(float radius, float height, int segments = 16, bool smooth = true);
MeshPtr make_sphere(float radius, int segments = 16, int rings = 0);  // rings 0: segments / 2
// Total height includes both caps; a height below the diameter gives a sphere.
MeshPtr make_capsule(float radius, float height, int segments = 16);
// A ramp: the full bottom, a vertical face at +z of full height, and a slope rising from the
// bottom edge at -z to the top edge at +z.
MeshPtr make_wedge(Vec3 size);
// Base circle at -height/2, apex at +height/2.
MeshPtr make_cone(float radius, float height, int segments = 16, bool smooth = true);
// At y = 0 facing +y.
MeshPtr make_plane(Vec2 size, int subdivisions = 1);
MeshPtr make_primitive(const PrimitiveDesc& d);
// One mesh per distinct description, shared by every renderer that asks (blocks of one kind
// share their vertex buffers). The mesh must not be edited; copy it first.
MeshPtr shared_primitive(const PrimitiveDesc& d);

// A heightfield centred on the origin in x and z: (cells_x + 1) x (cells_z + 1) grid points.
struct TerrainDesc {
  Vec2 size{100, 100};
  int cells_x = 64;
  int cells_z = 64;
  std::function<float(float x, float z)> height;              // world height at (x, z); null: flat
  std::function<Vec4(Vec3 position, Vec3 normal)> color;      // vertex colour; null: white
  bool flat = true;  // faceted triangles (each with its own normal) or smooth shared vertices
};
MeshPtr make_terrain(const TerrainDesc& d);
// The same from a grid of heights, row by row along x: heights[j * (cells_x + 1) + i].
// Returns null when the grid has the wrong number of values.
MeshPtr make_terrain(const std::vector<float>& heights, int cells_x, int cells_z, Vec2 size, bool flat = true,
                     std::function<Vec4(Vec3, Vec3)> color = nullptr);

}  // namespace gy
