/*
 * Draws an object and its children into a small RGBA picture on the CPU, with a parallel
 * projection. Mesh triangles are brought into the root's space, projected on the view axes, fitted
 * to a square and drawn through a depth buffer at a multiple of the final size. Averaging that
 * down gives the colours, and the share of covered samples gives the alpha.
 */
#include "platform/render/thumbnail.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

namespace gy {

namespace {

struct Vertex {
  Vec3 p;  // x right, y up (screen units before fitting), z depth
  Vec3 n;  // normal in root space
  Vec2 uv;
  Vec4 color;
};

// One triangle with its material values copied in; the texture is only borrowed from the material,
// so a triangle must not outlive it.
struct Triangle {
  Vertex v[3];
  const Texture* texture = nullptr;
  Vec2 uv_scale{1, 1}, uv_offset{0, 0};
  Color color{1, 1, 1, 1};
  Vec3 emission{0};
  bool lit = true;
};

// Climbs from the object towards the root, so an inactive or skipped parent hides everything below
// it. The root itself is not tested.
bool drawn_in(const SceneObject& o, const SceneObject& root, const std::vector<std::string>& skip) {
  for (const SceneObject* p = &o; p && p != &root; p = p->parent()) {
    if (!p->active_self()) return false;
    if (std::find(skip.begin(), skip.end(), p->name) != skip.end()) return false;
  }
  return true;
}

Color sample(const Texture& t, Vec2 uv) {
  // White leaves the material colour unchanged when multiplied in. The size test matters because
  // pixel() trusts the byte array to match width and height.
  if (t.width <= 0 || t.height <= 0 || t.rgba.size() < static_cast<size_t>(t.width) * t.height * 4) return {1, 1, 1, 1};
  // Wraps into one repeat: -0.25 becomes 0.75, column 48 of 64. A tiny negative value can round up
  // to 1, hence the clamps below.
  const float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
  const int x = std::clamp(static_cast<int>(u * t.width), 0, t.width - 1);
  const int y = std::clamp(static_cast<int>(v * t.height), 0, t.height - 1);
  return t.pixel(x, y);
}

}  // namespace

Thumbnail render_thumbnail(const SceneObject& root, int size, const ThumbnailView& view) {
  Thumbnail out;
  if (size <= 0 || size > 1024) return out;
  const Vec3 f = glm::normalize(view.forward);
  Vec3 right = glm::cross(Vec3(0, 1, 0), f);
  // Looking straight up or down, the cross product vanishes and could not be normalized.
  if (glm::length(right) < 1e-4f) right = Vec3(1, 0, 0);
  right = glm::normalize(right);
  const Vec3 up = glm::cross(f, right);
  const Vec3 light = glm::normalize(view.to_light);
  // Working relative to the root makes the picture independent of where the root stands in the
  // world.
  const Mat4 to_root = glm::inverse(root.world_matrix());

  // Gather the triangles in view space.
  std::vector<Triangle> tris;
  std::vector<MeshRenderer*> renderers = root.get_all_in_children<MeshRenderer>(true);
  // Adds the root's own renderer only if the list lacks it, so it is not drawn twice.
  if (auto* own = root.get<MeshRenderer>(); own && std::find(renderers.begin(), renderers.end(), own) == renderers.end())
    renderers.push_back(own);
  for (MeshRenderer* r : renderers) {
    if (!r->enabled || !drawn_in(*r->object(), root, view.skip_names)) continue;
    const Mesh* mesh = r->mesh();
    const MaterialPtr& mat = r->shared_material();
    if (!mesh || !mat || mat->is_additive() || mat->shader == ShaderKind::Sky) continue;
    const Mat4 m = to_root * r->object()->world_matrix();
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    const size_t nv = mesh->positions.size();
    // Leftover indices that do not make a full triangle are ignored.
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      Triangle t;
      t.texture = mat->main_texture.get();
      t.uv_scale = mat->texture_scale;
      t.uv_offset = mat->texture_offset;
      t.color = mat->color;
      t.emission = Vec3(mat->emission.r, mat->emission.g, mat->emission.b);
      t.lit = mat->shader == ShaderKind::Lit;
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        const uint32_t idx = mesh->indices[i + k];
        if (idx >= nv) {
          ok = false;
          break;
        }
        const Vec3 w = Vec3(m * Vec4(mesh->positions[idx], 1));
        Vertex& v = t.v[k];
        v.p = Vec3(glm::dot(w, right), glm::dot(w, up), glm::dot(w, f));
        const Vec3 n = idx < mesh->normals.size() ? nm * mesh->normals[idx] : Vec3(0, 1, 0);
        v.n = glm::length(n) > 1e-6f ? glm::normalize(n) : Vec3(0, 1, 0);
        v.uv = idx < mesh->uvs.size() ? mesh->uvs[idx] : Vec2(0);
        v.color = idx < mesh->colors.size() ? mesh->colors[idx] : Vec4(1);
        // One non-finite position would spoil the extent that scales the whole picture, so its
        // triangle is dropped.
        if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.p.z)) ok = false;
      }
      if (ok) tris.push_back(t);
    }
  }
  if (tris.empty()) return out;

  // Fit the projected extent into the picture.
  Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const Triangle& t : tris)
    for (const Vertex& v : t.v) {
      lo = glm::min(lo, Vec2(v.p));
      hi = glm::max(hi, Vec2(v.p));
    }
  const int ss = std::clamp(view.supersample, 1, 4);
  const int S = size * ss;
  // The longer side sets the scale, which keeps proportions; the floor avoids dividing by zero
  // when everything projects to a point.
  const float extent = std::max({hi.x - lo.x, hi.y - lo.y, 1e-4f});
  // With S = 128, margin 0.1 and extent 2, this is 128 * 0.8 / 2 = 51.2 samples per unit.
  const float scale = S * (1.0f - 2.0f * std::clamp(view.margin, 0.0f, 0.45f)) / extent;
  const Vec2 mid = (lo + hi) * 0.5f;
  // Turns y over, because picture rows run downwards from the top.
  auto to_px = [&](Vec3 p) { return Vec3((p.x - mid.x) * scale + S * 0.5f, (mid.y - p.y) * scale + S * 0.5f, p.z); };

  // The maximum depth also marks a sample nothing has covered; the averaging below relies on it.
  std::vector<float> depth(static_cast<size_t>(S) * S, std::numeric_limits<float>::max());
  std::vector<Vec3> colour(static_cast<size_t>(S) * S, Vec3(0));
  for (const Triangle& t : tris) {
    const Vec3 a = to_px(t.v[0].p), b = to_px(t.v[1].p), c = to_px(t.v[2].p);
    // Twice the signed area. Dividing the weights by it cancels the sign, so triangles of either
    // winding are drawn.
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-8f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(S - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(S - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        // Each weight is 1 at its own corner and 0 on the opposite edge; a negative one means the
        // sample centre lies outside.
        float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        float w2 = 1.0f - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        const float z = w0 * a.z + w1 * b.z + w2 * c.z;
        const size_t at = static_cast<size_t>(y) * S + x;
        // Smaller z is nearer, as z runs along the view direction. At equal depth the triangle
        // drawn first stays.
        if (z >= depth[at]) continue;
        depth[at] = z;
        Vec3 n = glm::normalize(w0 * t.v[0].n + w1 * t.v[1].n + w2 * t.v[2].n);
        if (glm::dot(n, f) > 0) n = -n;  // the inside of an open shape faces us
        Color base = t.color;
        if (t.texture) {
          const Vec2 uv = (w0 * t.v[0].uv + w1 * t.v[1].uv + w2 * t.v[2].uv) * t.uv_scale + t.uv_offset;
          const Color s = sample(*t.texture, uv);
          base = Color{base.r * s.r, base.g * s.g, base.b * s.b, base.a * s.a};
        }
        const Vec4 vc = w0 * t.v[0].color + w1 * t.v[1].color + w2 * t.v[2].color;
        Vec3 rgb(base.r * vc.x, base.g * vc.y, base.b * vc.z);
        if (t.lit) {
          const float diffuse = std::max(0.0f, glm::dot(n, light));
          const float rim = 0.12f * std::pow(1.0f - std::fabs(glm::dot(n, f)), 2.0f);
          // With ambient 0.3 and diffuse 0.5 the colour is scaled by 0.3 + 0.7 * 0.5 = 0.65. The
          // rim adds up to 0.12 where the surface turns edge-on.
          rgb = rgb * (view.ambient + (1.0f - view.ambient) * diffuse) + Vec3(rim) + t.emission;
        }
        colour[at] = glm::clamp(rgb, Vec3(0), Vec3(1));
      }
  }

  // Down to the picture: coverage becomes alpha, colours are averaged over covered samples.
  out.width = out.height = size;
  // Pixels with no covered sample keep these zeros and stay fully transparent.
  out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Vec3 sum(0);
      int covered = 0;
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          const size_t at = static_cast<size_t>(y * ss + sy) * S + (x * ss + sx);
          if (depth[at] == std::numeric_limits<float>::max()) continue;
          sum += colour[at];
          ++covered;
        }
      if (!covered) continue;
      uint8_t* p = out.rgba.data() + (static_cast<size_t>(y) * size + x) * 4;
      // Dividing by covered samples only keeps edges from darkening towards the empty background.
      const Vec3 c = sum / static_cast<float>(covered);
      p[0] = static_cast<uint8_t>(std::lround(c.x * 255));
      p[1] = static_cast<uint8_t>(std::lround(c.y * 255));
      p[2] = static_cast<uint8_t>(std::lround(c.z * 255));
      // With ss = 2 and 3 of 4 samples covered, alpha is 191.
      p[3] = static_cast<uint8_t>(std::lround(255.0f * covered / (ss * ss)));
    }
  return out;
}

}  // namespace gy
