#pragma once
// One frame as the CPU builds it for a backend: the camera, the lights, the visible draws sorted
// by material, the shadow casters, and the camera-facing geometry of particles and lines. Every
// array is reused from frame to frame, so building a frame allocates nothing once warmed up.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace gy {

inline constexpr int kMaxPointLightsPerObject = 8;

struct PointLightData {
  Vec3 position;
  float range;
  Vec3 color;  // colour x intensity
};

struct DrawItem {
  const Mesh* mesh;
  const Material* material;
  Mat4 model;
  glm::mat3 normal_matrix;
  Vec3 center;   // world bounding sphere
  float radius;
  uint64_t key;  // sort key: shader, material, mesh
  float view_depth;
  uint8_t light_count;
  uint8_t lights[kMaxPointLightsPerObject];
  bool in_view;
  bool cast_shadows;
  bool receive_shadows;
  bool show_through;
};

struct DynamicVertex {
  Vec3 position;
  Vec2 uv;
  Vec4 color;
};

// A run of dynamic vertices (triangles) drawn with one material.
struct DynamicBatch {
  const Material* material;
  uint32_t first;
  uint32_t count;
  bool additive;
  bool soft;  // particles: round soft discs
};

struct FrameData {
  int width = 0, height = 0;
  Mat4 view{1}, projection{1}, view_projection{1}, inverse_view_projection{1};
  Vec3 camera_position{0}, camera_forward{0, 0, 1};
  float near_clip = 0.3f, far_clip = 1000;
  Color clear_color;
  bool clear_sky = true;
  bool has_camera = false;

  // The sky colours with the tint applied.
  Vec3 sky_zenith{0}, sky_horizon{0}, sky_ground{0};

  bool has_sun = false;
  Vec3 sun_direction{0, -1, 0};  // the way the light travels
  Vec3 sun_color{0};
  bool shadows = false;
  int shadow_size = 1024;
  Mat4 shadow_view_projection{1};
  float shadow_texel_world = 0.1f;

  Vec3 ambient_sky{0}, ambient_ground{0};
  bool fog = false;
  Vec3 fog_color{0};
  float fog_density = 0;

  std::vector<PointLightData> point_lights;
  std::vector<DrawItem> items;          // every drawable mesh (in view or casting into view)
  std::vector<uint32_t> opaque;         // lit and unlit items in view, sorted by key
  std::vector<uint32_t> additive;       // additive mesh items in view
  std::vector<uint32_t> show_through;   // items in view drawn again, faintly, where hidden
  std::vector<uint32_t> shadow_casters; // items inside the sun's shadow box
  std::vector<DynamicVertex> dynamic_vertices;
  std::vector<DynamicBatch> dynamic_batches;

  void clear() {
    point_lights.clear();
    items.clear();
    opaque.clear();
    additive.clear();
    show_through.clear();
    shadow_casters.clear();
    dynamic_vertices.clear();
    dynamic_batches.clear();
  }
};

}  // namespace gy
