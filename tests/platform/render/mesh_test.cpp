#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/primitives.h"

namespace {

using gy::Vec3;

// Every triangle obeys the winding rule (cross(b - a, c - a) along the vertex normals) and, for a
// convex solid, faces away from its centre; every normal is unit length.
void expect_well_formed(const gy::Mesh& m, bool convex, const char* what) {
  ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (const Vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
  const Vec3 centre = m.bounds().center();
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    ASSERT_LT(std::max({a, b, c}), m.vertex_count()) << what;
    const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    ASSERT_GT(glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]), 0) << what << " triangle " << i / 3;
    if (convex) {
      const Vec3 mid = (m.positions[a] + m.positions[b] + m.positions[c]) / 3.0f;
      ASSERT_GT(glm::dot(face, mid - centre), -1e-6f) << what << " triangle " << i / 3 << " faces inwards";
    }
  }
}

}  // namespace

TEST(RenderMesh, PrimitivesHaveTheirSizeCountsAndOutwardWinding) {
  struct Row {
    gy::PrimitiveDesc desc;
    Vec3 bounds;        // expected size of the bounds
    size_t vertices, triangles;
  };
  using K = gy::PrimitiveKind;
  const Row rows[] = {
      {{K::Box, {1, 2, 3}}, {1, 2, 3}, 24, 12},                      // 4 corners a face, flat
      {{K::Wedge, {2, 1, 4}}, {2, 1, 4}, 18, 8},                    // 3 quads and 2 end triangles
      {{K::Cylinder, {2, 3, 2}, 16}, {2, 3, 2}, 70, 64},            // smooth side, two fans
      {{K::Cylinder, {2, 3, 2}, 16, false}, {2, 3, 2}, 100, 64},    // faceted side
      {{K::Sphere, {3, 3, 3}, 16}, {3, 3, 3}, 153, 224},            // 8 rings; pole rows are single triangles
      {{K::Cone, {2, 3, 2}, 16}, {2, 3, 2}, 66, 32},
      {{K::Capsule, {1, 4, 1}, 16}, {1, 4, 1}, 170, 256},           // two hemispheres and a band
      {{K::Plane, {10, 0, 6}, 2}, {10, 0, 6}, 9, 8},
  };
  for (const Row& r : rows) {
    const auto m = gy::make_primitive(r.desc);
    const char* name = gy::primitive_name(r.desc.kind);
    ASSERT_TRUE(m) << name;
    EXPECT_EQ(m->vertex_count(), r.vertices) << name;
    EXPECT_EQ(m->triangle_count(), r.triangles) << name;
    EXPECT_EQ(m->uvs.size(), m->vertex_count()) << name;
    EXPECT_EQ(m->tangents.size(), m->vertex_count()) << name;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m->bounds().size()[k], r.bounds[k], 1e-4f) << name << " axis " << k;
    EXPECT_NEAR(glm::length(m->bounds().center()), 0, 1e-4f) << name;
    expect_well_formed(*m, r.desc.kind != K::Plane, name);
  }
  EXPECT_EQ(gy::make_primitive({K::None}), nullptr);
  EXPECT_EQ(gy::parse_primitive("cube"), K::Box);
  EXPECT_FALSE(gy::parse_primitive("teapot"));
  // Blocks of one shape share one mesh.
  EXPECT_EQ(gy::shared_primitive({K::Box, {1, 1, 1}}), gy::shared_primitive({K::Box, {1, 1, 1}}));
  EXPECT_NE(gy::shared_primitive({K::Box, {1, 1, 1}}), gy::shared_primitive({K::Box, {1, 1, 2}}));
}

TEST(RenderMesh, FacesTowardTheCameraRunClockwiseThroughTheMirroredView) {
  // The GL backend culls with glFrontFace(GL_CW): what faces the camera must be clockwise on screen
  // after the view mirrors z, from any side.
  const auto box = gy::make_box({1, 1, 1});
  const Vec3 eyes[] = {{0, 0, -5}, {0, 0, 5}, {5, 1, 0}, {-4, 3, 2}, {1, 6, 1}};
  for (const Vec3& eye : eyes) {
    const gy::Mat4 vp = gy::perspective_for(60, 1.5f, 0.1f, 100) * gy::view_matrix_for(eye, gy::look_rotation(-eye));
    int front = 0;
    for (size_t i = 0; i < box->indices.size(); i += 3) {
      Vec3 p[3];
      for (int k = 0; k < 3; ++k) {
        const gy::Vec4 c = vp * gy::Vec4(box->positions[box->indices[i + k]], 1);
        p[k] = Vec3(c) / c.w;
      }
      const Vec3 n = box->normals[box->indices[i]];
      const bool faces_eye = glm::dot(n, eye - box->positions[box->indices[i]]) > 0;
      const float signed_area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
      EXPECT_EQ(signed_area < 0, faces_eye) << "eye " << eye.x << "," << eye.y << "," << eye.z << " triangle " << i / 3;
      front += faces_eye;
    }
    EXPECT_GE(front, 2);
  }
}

TEST(RenderMesh, TerrainFromAFunctionAndFromAGrid) {
  gy::TerrainDesc d;
  d.size = {40, 20};
  d.cells_x = 8;
  d.cells_z = 4;
  d.height = [](float x, float z) { return 0.1f * x + 0.05f * z * z; };
  d.color = [](Vec3 p, Vec3) { return gy::Vec4(p.y > 0 ? 1 : 0, 1, 0, 1); };
  const auto flat = gy::make_terrain(d);
  EXPECT_EQ(flat->vertex_count(), 8u * 4 * 6);  // every triangle its own three vertices
  EXPECT_EQ(flat->colors.size(), flat->vertex_count());
  EXPECT_NEAR(flat->bounds().min.x, -20, 1e-4f);
  EXPECT_NEAR(flat->bounds().max.z, 10, 1e-4f);
  EXPECT_NEAR(flat->bounds().min.y, -2, 1e-4f);  // x = -20, z = 0
  EXPECT_NEAR(flat->bounds().max.y, 2 + 5, 1e-4f);
  for (const Vec3& n : flat->normals) EXPECT_GT(n.y, 0.5f);
  expect_well_formed(*flat, false, "flat terrain");

  d.flat = false;
  const auto smooth = gy::make_terrain(d);
  EXPECT_EQ(smooth->vertex_count(), 9u * 5);
  expect_well_formed(*smooth, false, "smooth terrain");

  std::vector<float> heights(3 * 3, 0.0f);
  heights[4] = 2;  // a bump in the middle
  const auto grid = gy::make_terrain(heights, 2, 2, {4, 4});
  ASSERT_TRUE(grid);
  EXPECT_NEAR(grid->bounds().max.y, 2, 1e-5f);
  expect_well_formed(*grid, false, "grid terrain");
  EXPECT_EQ(gy::make_terrain(std::vector<float>(5), 2, 2, {4, 4}), nullptr);  // wrong number of heights
}

TEST(RenderMesh, CombiningTransformsBoundsNormalsAndWinding) {
  const auto box = gy::make_box({1, 1, 1});
  const auto cyl = gy::make_cylinder(0.5f, 2);
  gy::Pose a, b, c;
  a.position = {10, 0, 0};
  b.position = {0, 5, 0};
  b.rotation = gy::euler(0, 0, 90);  // the cylinder lies along x: 2 long
  c.position = {0, 0, -3};
  c.scale = {-2, 1, 1};  // a mirrored copy, 2 wide
  const gy::CombineInstance parts[] = {{box.get(), a.matrix()}, {cyl.get(), b.matrix()}, {box.get(), c.matrix()}};
  const auto m = gy::combine_meshes(parts);
  EXPECT_EQ(m->vertex_count(), 2 * box->vertex_count() + cyl->vertex_count());
  EXPECT_EQ(m->triangle_count(), 2 * box->triangle_count() + cyl->triangle_count());
  EXPECT_NEAR(m->bounds().min.x, -1, 1e-4f);    // the wide mirrored box
  EXPECT_NEAR(m->bounds().max.x, 10.5f, 1e-4f);
  EXPECT_NEAR(m->bounds().max.y, 5.5f, 1e-4f);  // the lying cylinder's radius
  EXPECT_NEAR(m->bounds().min.z, -3.5f, 1e-4f);
  expect_well_formed(*m, false, "combined");
  // Each part's triangles still face away from that part's own centre.
  for (size_t i = 0; i < m->indices.size(); i += 3) {
    const Vec3 p0 = m->positions[m->indices[i]], p1 = m->positions[m->indices[i + 1]], p2 = m->positions[m->indices[i + 2]];
    const Vec3 mid = (p0 + p1 + p2) / 3.0f;
    const Vec3 centre = mid.x > 5 ? Vec3(10, 0, 0) : mid.y > 2 ? Vec3(0, 5, 0) : Vec3(0, 0, -3);
    EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), mid - centre), -1e-5f);
  }
  // Appending into an existing mesh keeps what it had.
  gy::Mesh into = *box;
  const uint64_t before = into.version();
  gy::combine_meshes(std::span(parts, 1), into);
  EXPECT_EQ(into.vertex_count(), 2 * box->vertex_count());
  EXPECT_NEAR(into.bounds().min.x, -0.5f, 1e-5f);
  EXPECT_GT(into.version(), before);  // the backend uploads it again
}
