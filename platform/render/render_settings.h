#pragma once
// The look of the whole picture: fog, sky, ambient light, the sun, shadows and the two screen
// effects. One plain struct owned by the Renderer; the game's settings panel and environment
// components change its fields directly and the next frame shows the change.
#include <algorithm>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/render/material.h"

namespace gy {

struct RenderSettings {
  // Exponential squared fog: a point d units away keeps exp(-(density * d)²) of its colour.
  bool fog = true;
  Color fog_color{0.74f, 0.86f, 0.96f, 1};
  float fog_density = 0.006f;

  // The sky behind everything. Its tint colour is the sky tint (grey 0.5 leaves the sky as it is);
  // swapping the material (day and night skies) is allowed.
  MaterialPtr sky = make_sky({0.30f, 0.56f, 0.92f, 1}, {0.78f, 0.89f, 0.98f, 1});
  Color sky_ground{0.52f, 0.58f, 0.50f, 1};  // below the horizon, where no ground covers it

  // Hemisphere ambient light: faces turned up get ambient_sky (times the sky tint x 2), faces
  // turned down ambient_ground, and a blend between.
  Color ambient_sky{0.48f, 0.53f, 0.62f, 1};
  Color ambient_ground{0.36f, 0.33f, 0.29f, 1};
  float ambient_intensity = 1;

  // The sun: the object whose directional Light lights the world. Empty: the most intense
  // active directional light.
  ObjRef sun;

  // Sun shadows (the sun's Light must also have `shadows` on). Quality 0..3 selects a shadow map
  // of 512, 1024, 2048 or 4096 texels a side, filtered over 3 x 3 samples (soft edges).
  bool shadows = true;
  int shadow_quality = 1;
  float shadow_distance = 60;   // units from the camera that receive shadows
  float shadow_strength = 0.7f; // 0..1: how dark a full shadow is
  int shadow_map_size() const { return 512 << std::clamp(shadow_quality, 0, 3); }

  // Bloom: the bright parts of the picture glow (bright pass, blur, add).
  bool bloom = false;
  float bloom_threshold = 1.2f;  // the picture is kept in high range: sunlit faces pass 1
  float bloom_intensity = 0.5f;

  // Depth of field: sharp around focus_distance, blurred progressively beyond focus_range.
  bool depth_of_field = false;
  float focus_distance = 12;
  float focus_range = 10;
  float max_blur = 1;  // 0..1
};

}  // namespace gy
