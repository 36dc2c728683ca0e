/*
 * Holds the GLSL text for drawing the scene and for the full-screen passes that finish the
 * picture. Stages link by the names and types of their outputs and inputs, so a varying changed in
 * a vertex shader must change in each fragment shader paired with it. The full-screen fragment
 * shaders take only v_uv from their vertex stage. Switches are int uniforms, mostly compared with
 * 1. Where distance fog applies, the share of colour kept is exp(-(distance * density)^2), and a
 * density of 0 turns it off.
 */
#include "platform/render/gl/shaders.h"

namespace gy::shaders {

// Normals get their own matrix because under uneven scaling u_model would tilt them off the
// surface; tangents lie in the surface and do use u_model, with w passed through untouched.
// u_uv_transform scales by xy, then shifts by zw: uv (0.5, 0.5) with (2, 2, 0.1, 0) gives (1.1,
// 1.0). The shadow lookup point is pushed out along the world normal before projection, so a
// surface is less likely to shadow itself.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_tangent;
layout(location = 4) in vec4 a_color;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform mat4 u_view_proj;
uniform mat4 u_shadow_matrix;
uniform vec4 u_uv_transform;
uniform float u_shadow_normal_offset;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_tangent;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_shadow;
void main() {
  vec4 w = u_model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_normal = normalize(u_normal_matrix * a_normal);
  v_tangent = vec4(normalize(mat3(u_model) * a_tangent.xyz), a_tangent.w);
  v_uv = a_uv * u_uv_transform.xy + u_uv_transform.zw;
  v_color = a_color;
  v_shadow = u_shadow_matrix * vec4(w.xyz + v_normal * u_shadow_normal_offset, 1.0);
  gl_Position = u_view_proj * w;
}
)";

// Shadow coordinates must arrive already mapped to 0..1; outside the map a point counts as lit.
// Nine depth comparisons are averaged, so 3 lit samples of 9 with strength 0.6 give a sun factor
// of 0.6. The tangent is made perpendicular to the interpolated normal again before the normal map
// is applied. u_sun_dir points the way the light travels and must have unit length, as it is only
// negated. u_point_count must not exceed 8, the array size. Point lights carry their range in w:
// at distance 5 of range 10 the falloff is 0.75 squared, about 0.56.
const char* const kLitFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadow;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform float u_smoothness;
uniform sampler2D u_main_tex;
uniform sampler2D u_normal_tex;
uniform sampler2DShadow u_shadow_map;
uniform int u_use_main_tex;
uniform int u_use_normal_map;
uniform int u_receive_shadows;
uniform int u_shadows_on;
uniform float u_shadow_strength;
uniform float u_shadow_texel;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec3 u_camera_pos;
uniform int u_point_count;
uniform vec4 u_point_pos[8];
uniform vec4 u_point_col[8];
uniform vec3 u_fog_color;
uniform float u_fog_density;
out vec4 o_color;

float shadow_factor() {
  vec3 p = v_shadow.xyz / v_shadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float s = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      s += texture(u_shadow_map, vec3(p.xy + vec2(x, y) * u_shadow_texel, p.z));
  return s / 9.0;
}

void main() {
  vec3 n = normalize(v_normal);
  if (u_use_normal_map == 1) {
    vec3 t = normalize(v_tangent.xyz - n * dot(n, v_tangent.xyz));
    vec3 b = cross(n, t) * v_tangent.w;
    vec3 tn = texture(u_normal_tex, v_uv).xyz * 2.0 - 1.0;
    n = normalize(t * tn.x + b * tn.y + n * tn.z);
  }
  vec4 albedo = u_color * v_color;
  if (u_use_main_tex == 1) albedo *= texture(u_main_tex, v_uv);

  vec3 L = -u_sun_dir;
  float ndl = max(dot(n, L), 0.0);
  float lit = 1.0;
  if (u_shadows_on == 1 && u_receive_shadows == 1 && ndl > 0.0) lit = mix(1.0, shadow_factor(), u_shadow_strength);
  vec3 V = normalize(u_camera_pos - v_world);
  vec3 H = normalize(L + V);
  float shininess = mix(8.0, 96.0, u_smoothness);
  float highlight = ndl > 0.0 ? pow(max(dot(n, H), 0.0), shininess) * u_smoothness * u_smoothness : 0.0;
  vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
  vec3 col = albedo.rgb * (ambient + u_sun_color * ndl * lit) + u_sun_color * highlight * lit;

  for (int i = 0; i < u_point_count; ++i) {
    vec3 d = u_point_pos[i].xyz - v_world;
    float dist = length(d);
    float k = clamp(1.0 - (dist * dist) / (u_point_pos[i].w * u_point_pos[i].w), 0.0, 1.0);
    float att = k * k;
    col += albedo.rgb * u_point_col[i].rgb * max(dot(n, d / max(dist, 1e-4)), 0.0) * att;
  }
  col += u_emission;

  if (u_fog_density > 0.0) {
    float fd = length(v_world - u_camera_pos) * u_fog_density;
    col = mix(u_fog_color, col, exp(-fd * fd));
  }
  o_color = vec4(col, albedo.a);
}
)";

// Unlit and additive meshes: the lit vertex shader, a plain colour.
const char* const kUnlitFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec4 v_tangent;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_shadow;
uniform vec4 u_color;
uniform sampler2D u_main_tex;
uniform int u_use_main_tex;
uniform int u_additive;
uniform vec3 u_camera_pos;
uniform vec3 u_fog_color;
uniform float u_fog_density;
out vec4 o_color;
void main() {
  vec4 c = u_color * v_color;
  if (u_use_main_tex == 1) c *= texture(u_main_tex, v_uv);
  float f = 1.0;
  if (u_fog_density > 0.0) {
    float fd = length(v_world - u_camera_pos) * u_fog_density;
    f = exp(-fd * fd);
  }
  if (u_additive == 1) {
    o_color = vec4(c.rgb * c.a * f, 0.0);
  } else if (u_additive == 2) {
    // A face turned to the sky is lighter than one turned away: the ghost's form shows.
    vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
    float shade = 0.72 + 0.28 * abs(dot(n, normalize(vec3(0.35, 1.0, 0.25))));
    vec3 rgb = mix(u_fog_color, c.rgb * shade, f);
    o_color = vec4(rgb * c.a, c.a);
  } else
    o_color = vec4(mix(u_fog_color, c.rgb, f), c.a);
}
)";

// Reads only the position, at the same location as kLitVertex, so a mesh's vertex layout serves
// both. u_model must match the one used for the visible draw, or the shadow separates from its
// object.
const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_light_view_proj;
void main() { gl_Position = u_light_view_proj * u_model * vec4(a_position, 1.0); }
)";

// The body is empty because the rasteriser supplies the depth and no colour is wanted. No texture
// is sampled, so transparent texels cast shadows as if solid.
const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

// Positions are already in world space, so there is no model matrix, and v_world is passed on only
// for the fog distance. Locations 1 and 2 hold uv and colour here, not normal and uv as in
// kLitVertex, so the two need different vertex layouts.
const char* const kDynamicVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_proj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_world = a_position;
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = u_view_proj * vec4(a_position, 1.0);
}
)";

const char* const kDynamicFragment = R"(#version 330 core
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform vec4 u_color;
uniform int u_additive;
uniform int u_soft;
uniform vec3 u_camera_pos;
uniform vec3 u_fog_color;
uniform float u_fog_density;
out vec4 o_color;
void main() {
  vec4 c = u_color * v_color;
  if (u_soft == 1) {
    float r = length(v_uv * 2.0 - 1.0);
    float disc = clamp(1.0 - r, 0.0, 1.0);
    c.a *= disc * disc * (3.0 - 2.0 * disc);
  } else {
    // Lines fade towards their long edges, which reads as a glow rather than a flat band.
    float e = 1.0 - abs(v_uv.y * 2.0 - 1.0);
    c.a *= clamp(e * 2.5, 0.0, 1.0);
  }
  float f = 1.0;
  if (u_fog_density > 0.0) {
    float fd = length(v_world - u_camera_pos) * u_fog_density;
    f = exp(-fd * fd);
  }
  if (u_additive == 1)
    o_color = vec4(c.rgb * c.a * f, 1.0);
  else
    o_color = vec4(mix(u_fog_color, c.rgb, f), c.a);
}
)";

// Needs no vertex attributes, just a draw of three vertices: ids 0, 1 and 2 land at (-1, -1), (3,
// -1) and (-1, 3), one triangle that covers the whole screen, with v_uv running 0..1 over the
// visible part. Depth comes out on the far plane, so a strict less-than test against a depth
// buffer cleared to 1 would reject it.
const char* const kFullscreenVertex = R"(#version 330 core
out vec2 v_uv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  v_uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Each pixel's far-plane point is taken back to world space, and its direction from the camera
// picks the colour. The gradient splits at the horizon because pow needs a non-negative base;
// below it, the ground colour is reached at dir.y = -0.25. Three powers of the sun's cosine build
// a small disc, a halo and a wide glow. With fog on, the sky is pure fog colour up to dir.y =
// -0.02, half at 0.1 and clear from 0.22.
const char* const kSkyFragment = R"(#version 330 core
in vec2 v_uv;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera_pos;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform int u_has_sun;
uniform vec3 u_fog_color;
uniform int u_fog_on;
out vec4 o_color;
void main() {
  vec4 p = u_inverse_view_proj * vec4(v_uv * 2.0 - 1.0, 1.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w - u_camera_pos);
  float t = dir.y;
  vec3 col = t >= 0.0 ? mix(u_horizon, u_zenith, pow(t, 0.55)) : mix(u_horizon, u_ground, pow(min(-t * 4.0, 1.0), 0.6));
  if (u_has_sun == 1) {
    float s = max(dot(dir, -u_sun_dir), 0.0);
    col += u_sun_color * (pow(s, 1500.0) * 3.0 + pow(s, 60.0) * 0.25 + pow(s, 6.0) * 0.08);
  }
  // The sky meets the fogged ground seamlessly at the horizon.
  if (u_fog_on == 1) col = mix(u_fog_color, col, smoothstep(-0.02, 0.22, t));
  o_color = vec4(col, 1.0);
}
)";

// Half-size copy; with u_threshold > 0 only what is brighter passes (bloom's bright pass).
const char* const kDownsampleFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_texel;
uniform float u_threshold;
out vec4 o_color;
void main() {
  vec3 c = 0.25 * (texture(u_source, v_uv + u_texel * vec2(-0.5, -0.5)).rgb +
                   texture(u_source, v_uv + u_texel * vec2(0.5, -0.5)).rgb +
                   texture(u_source, v_uv + u_texel * vec2(-0.5, 0.5)).rgb +
                   texture(u_source, v_uv + u_texel * vec2(0.5, 0.5)).rgb);
  if (u_threshold > 0.0) {
    float b = max(c.r, max(c.g, c.b));
    // A narrow soft knee: bright sky and grass stay as they are, only the brightest parts glow.
    float knee = 0.1 * u_threshold;
    float soft = clamp(b - u_threshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-4);
    float w = max(soft, b - u_threshold) / max(b, 1e-4);
    c *= w;
  }
  o_color = vec4(c, 1.0);
}
)";

// Blurs along one direction per pass with nine samples; a pass with u_step across and another with
// it down make a full two-dimensional blur for 18 samples instead of 81. The centre weight plus
// twice the other four comes to 1, so brightness is kept; a changed weight has to preserve that
// sum.
const char* const kBlurFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_source;
uniform vec2 u_step;
out vec4 o_color;
void main() {
  const float w[5] = float[](0.2270270, 0.1945946, 0.1216216, 0.0540540, 0.0162162);
  vec3 c = texture(u_source, v_uv).rgb * w[0];
  for (int i = 1; i < 5; ++i) {
    c += texture(u_source, v_uv + u_step * float(i)).rgb * w[i];
    c += texture(u_source, v_uv - u_step * float(i)).rgb * w[i];
  }
  o_color = vec4(c, 1.0);
}
)";

// Turns stored depth back into view distance, which holds for a perspective projection with the
// same u_near and u_far: depth 0 gives u_near and depth 1 gives u_far. A quarter of u_focus_range
// either side of the focus stays sharp. With focus 10 and range 4, distance 13 gives (3 - 1) / 4,
// half of u_max_blur. That value is a mix weight, so u_max_blur belongs in 0..1. Bloom is added
// after the focus blur, and the sum is clamped last.
const char* const kCompositeFragment = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_scene;
uniform sampler2D u_depth;
uniform sampler2D u_bloom;
uniform sampler2D u_blurred;
uniform int u_bloom_on;
uniform float u_bloom_intensity;
uniform int u_dof_on;
uniform float u_focus;
uniform float u_focus_range;
uniform float u_max_blur;
uniform float u_near;
uniform float u_far;
out vec4 o_color;
void main() {
  vec3 c = texture(u_scene, v_uv).rgb;
  if (u_dof_on == 1) {
    float z = texture(u_depth, v_uv).r * 2.0 - 1.0;
    float dist = 2.0 * u_near * u_far / (u_far + u_near - z * (u_far - u_near));
    float coc = clamp((abs(dist - u_focus) - u_focus_range * 0.25) / max(u_focus_range, 1e-3), 0.0, 1.0) * u_max_blur;
    c = mix(c, texture(u_blurred, v_uv).rgb, coc);
  }
  if (u_bloom_on == 1) c += texture(u_bloom, v_uv).rgb * u_bloom_intensity;
  o_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

}  // namespace gy::shaders
