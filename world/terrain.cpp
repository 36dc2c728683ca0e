#include "world/terrain.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/scene_object.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/primitives.h"

namespace gy {

namespace {
// How far the lowest dry ground stands above the water's surface.
constexpr float kDryFloor = 0.25f;

float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
}  // namespace

float terrain::shape(float x, float z) const {
  // Gentle hills from a few crossing waves, faded in outside the meadow.
  float h = std::sin(x * 0.045f) * std::cos(z * 0.038f) * 0.6f + std::sin((x + z) * 0.021f + 1.3f) * 0.5f +
            std::cos((x - 2 * z) * 0.013f) * 0.35f;
  h = (h + 0.4f) * hills;
  // The level's own hills, round-topped, also kept off the meadow.
  for (const Bump& b : bumps_) {
    const float d = std::hypot(x - b.x, z - b.z) / b.radius;
    if (d < 1) h += b.height * (1 - smoothstep(0, 1, d));
  }
  const float r = std::sqrt(x * x + z * z);
  return h * smoothstep(flat_radius, flat_radius * 2.2f, r);
}

float terrain::height(float x, float z) const {
  float h = shape(x, z);
  // Clearings: level ground at the height of their middle, easing back into the hills.
  for (const Level& l : levels_) {
    const float d = std::hypot(x - l.x, z - l.z);
    const float keep = smoothstep(l.radius, l.radius * 2, d);
    h = l.at + (h - l.at) * keep;
  }
  // Only the lake holds water: the hollows between the hills level out a little above its
  // surface, so no dry hollow lies under the water's height. Higher ground is left as it is.
  const float floor = water_level + kDryFloor, bend = 0.5f;
  if (h < floor + bend) h = floor + bend * std::exp((h - floor) / bend - 1);
  // The lake bed.
  const float dl = std::hypot(x - lake_center.x, z - lake_center.y);
  const float bowl = 1.0f - smoothstep(lake_radius * 0.4f, lake_radius, dl);
  h = h * (1 - bowl) - lake_depth * bowl;
  return h;
}

void terrain::read_features() {
  bumps_.clear();
  levels_.clear();
  tracks_.clear();
  if (!features) return;
  const Vec3 at = obj().position();
  for (auto* b : features->get_all_in_children<hill>()) {
    const Vec3 p = b->obj().position() - at;
    if (b->radius > 0) bumps_.push_back({p.x, p.z, b->height, b->radius});
  }
  for (auto* c : features->get_all_in_children<clearing>()) {
    const Vec3 p = c->obj().position() - at;
    if (c->radius > 0) levels_.push_back({p.x, p.z, c->radius, shape(p.x, p.z)});
  }
  for (auto* t : features->get_all_in_children<path>()) {
    Track tr{{}, std::max(t->width, 0.5f), t->color};
    for (auto& c : t->obj().children()) {
      const Vec3 p = c->position() - at;
      tr.points.push_back({p.x, p.z});
    }
    if (tr.points.size() >= 2) tracks_.push_back(std::move(tr));
  }
}

float terrain::on_path(float x, float z, const Track** which) const {
  float best = 0;
  for (const Track& t : tracks_) {
    for (size_t i = 0; i + 1 < t.points.size(); ++i) {
      const Vec2 a = t.points[i], b = t.points[i + 1], p{x, z};
      const Vec2 ab = b - a;
      const float len2 = glm::dot(ab, ab);
      const float u = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      const float d = glm::length(p - (a + ab * u));
      const float w = 1 - smoothstep(t.width * 0.35f, t.width * 0.5f, d);
      if (w > best) {
        best = w;
        *which = &t;
      }
    }
  }
  return best;
}

void terrain::on_create() {
  read_features();
  TerrainDesc d;
  d.size = size;
  d.cells_x = d.cells_z = std::clamp(cells, 4, 512);
  d.height = [this](float x, float z) { return height(x, z); };
  d.color = [this](Vec3 p, Vec3 n) {
    const float steep = 1.0f - std::clamp(n.y, 0.0f, 1.0f);
    const float shade = 0.5f + 0.5f * std::sin(p.x * 0.11f) * std::cos(p.z * 0.13f);
    Color c = grass;
    c.r += (grass_dark.r - grass.r) * (shade * 0.6f + steep);
    c.g += (grass_dark.g - grass.g) * (shade * 0.6f + steep);
    c.b += (grass_dark.b - grass.b) * (shade * 0.6f + steep);
    // Sand along the lake's shore only; the dry hollows between the hills stay green.
    const float by_lake = 1.0f - smoothstep(lake_radius, lake_radius * 1.15f,
                                            std::hypot(p.x - lake_center.x, p.z - lake_center.y));
    const float beach = (1.0f - smoothstep(water_level + 0.2f, water_level + 1.4f, p.y)) * by_lake;
    c.r += (sand.r - c.r) * beach;
    c.g += (sand.g - c.g) * beach;
    c.b += (sand.b - c.b) * beach;
    const Track* track = nullptr;
    if (const float dirt = on_path(p.x, p.z, &track) * (1 - beach);
        dirt > 0) {
      c.r += (track->color.r - c.r) * dirt;
      c.g += (track->color.g - c.g) * dirt;
      c.b += (track->color.b - c.b) * dirt;
    }
    return Vec4(c.r, c.g, c.b, 1);
  };
  d.flat = true;
  MeshPtr mesh = make_terrain(d);
  auto* filter = obj().get<MeshFilter>();
  if (!filter) filter = obj().add<MeshFilter>();
  filter->set_mesh(mesh);
  auto data = std::make_shared<MeshData>();
  data->vertices = mesh->positions;
  data->triangles.assign(mesh->indices.begin(), mesh->indices.end());
  auto* coll = obj().get<MeshCollider>();
  if (!coll) coll = obj().add<MeshCollider>();
  coll->set_mesh(data);
  place_decor();
}

void terrain::place_decor() {
  if (!decor) return;
  const Vec3 at = obj().position();
  // A tree standing in the shallows reads as a mistake, so only dry ground keeps its decor.
  constexpr float kShore = kDryFloor / 2;
  for (auto& c : decor->children()) {
    const Vec3 p = c->position();
    const float ground = at.y + height(p.x - at.x, p.z - at.z);
    if (ground < at.y + water_level + kShore) {
      c->set_active(false);
      continue;
    }
    c->set_position({p.x, ground + c->local_position().y, p.z});
  }
}

}  // namespace gy
