/*
 * Samples a hull as a set of points at assembly and pushes its body through them on the physics
 * ticks. `NewParent` finds the body, splash and water, lays the grid, drops points outside a
 * concave mesh, welds the rest and then divides the lift by the number left, so the order of these
 * steps matters. `fixed_update` applies its forces at the points' world positions, so a tilted
 * hull is turned as well as lifted. The free functions are plain geometry and keep no state.
 */
#include "machine/buoyancy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "machine/water_object.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"

namespace gy {

std::vector<Vec3> hull_grid(const Bounds& b, int slices) {
  std::vector<Vec3> out;
  if (slices < 1 || b.empty()) return out;
  // Over 0 to 4 with 2 slices the cell is 2 and the points fall at 1 and 3, half a cell in from
  // either end.
  const Vec3 cell = b.size() / float(slices);
  for (int ix = 0; ix < slices; ++ix)
    for (int iy = 0; iy < slices; ++iy)
      for (int iz = 0; iz < slices; ++iz)
        out.push_back(b.min + cell * (Vec3(float(ix), float(iy), float(iz)) + 0.5f));
  return out;
}

void weld_points(std::vector<Vec3>& points, int limit) {
  if (points.size() <= 2 || limit < 2) return;
  // A pass takes two points out and puts one in, so the count falls by one and the loop ends. The
  // midpoint is unweighted: an already merged point counts no more than a single one.
  while (points.size() > size_t(limit)) {
    size_t a = 0, b = 1;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i)
      for (size_t j = i + 1; j < points.size(); ++j) {
        const float d = glm::length(points[i] - points[j]);
        if (d < best) best = d, a = i, b = j;
      }
    const Vec3 mid = (points[a] + points[b]) * 0.5f;
    points.erase(points.begin() + std::ptrdiff_t(b));  // b > a: the later one first
    points.erase(points.begin() + std::ptrdiff_t(a));
    points.push_back(mid);
  }
}

namespace {

// Whether the segment from `from` to `to` meets the triangle (either side).
bool segment_hits(Vec3 from, Vec3 to, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 d = to - from;
  const Vec3 e1 = b - a, e2 = c - a;
  const Vec3 h = glm::cross(d, e2);
  const float det = glm::dot(e1, h);
  // A determinant near zero means the segment runs parallel to the triangle or the triangle has no
  // area; dividing by it would blow up.
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const Vec3 s = from - a;
  const float u = glm::dot(s, h) * inv;
  if (u < 0 || u > 1) return false;
  const Vec3 q = glm::cross(s, e1);
  const float v = glm::dot(d, q) * inv;
  if (v < 0 || u + v > 1) return false;
  const float t = glm::dot(e2, q) * inv;
  return t >= 0 && t <= 1;
}

}  // namespace

bool inside_mesh(Vec3 p, const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
  static const Vec3 dirs[6] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  const int n = int(vertices.size());
  // One clear direction is enough to reject the point, which is how the open pocket of a concave
  // hull is left out.
  for (const Vec3& d : dirs) {
    bool hit = false;
    for (size_t t = 0; t + 2 < triangles.size() && !hit; t += 3) {
      const int i = triangles[t], j = triangles[t + 1], k = triangles[t + 2];
      if (i < 0 || j < 0 || k < 0 || i >= n || j >= n || k >= n) continue;
      hit = segment_hits(p - d * 1000.0f, p, vertices[size_t(i)], vertices[size_t(j)], vertices[size_t(k)]);
    }
    if (!hit) return false;
  }
  return true;
}

float submerged_share(float y, float half, float w) {
  // With `half` 0.5 and `w` 10, a centre at 10 gives 0.5, at 10.25 gives 0.25, at 9.5 gives 1 and
  // at 10.5 gives -1. The early return also keeps a cell of zero height from dividing 0 by 0.
  if (y - half >= w) return -1;
  return std::clamp((w - y) / (2 * half) + 0.5f, 0.0f, 1.0f);
}

Bounds local_bounds(const Collider& c) {
  const ShapeParams s = c.shape_params();
  Bounds b;
  switch (s.kind) {
    case ShapeParams::Kind::Box:
      return Bounds::from_center_size(s.center, s.size);
    case ShapeParams::Kind::Sphere:
      return Bounds::from_center_size(s.center, Vec3(2 * s.radius));
    case ShapeParams::Kind::Capsule: {
      Vec3 size(2 * s.radius);
      size[std::clamp(s.direction, 0, 2)] = std::max(s.height, 2 * s.radius);
      return Bounds::from_center_size(s.center, size);
    }
    default:
      if (const auto* v = c.mesh_vertices())
        for (const Vec3& p : *v) b.encapsulate(p);
      return b;
  }
}

void Buoyancy::handlers(Handlers<Buoyancy>& h) { h.on(msg::Assemble, &Buoyancy::NewParent); }

void Buoyancy::fields(FieldVisitor& f) {
  f("density", density);
  f("slicesPerAxis", slicesPerAxis);
  f("isConcave", isConcave);
  f("voxelsLimit", voxelsLimit);
}

RigidBody* Buoyancy::lifted() const { return body ? body->get<RigidBody>() : nullptr; }

ParticleSystem* Buoyancy::splash() const { return emiter ? emiter->get<ParticleSystem>() : nullptr; }

void Buoyancy::NewParent() {
  SceneObject& self = obj();
  body = self.top();
  emiter = self.find(part::Splash);
  if (emiter) emiter->set_active(true);  // off in the editor, so it is not one of the machine's objects
  water = scene().find_with_tag(tag::Water);
  Collider* c = self.get<Collider>();
  if (!c) c = self.add<MeshCollider>();
  auto* mesh = dynamic_cast<MeshCollider*>(c);
  isMeshCollider = mesh != nullptr;
  // The grid is laid in the hull's own frame: its bounds there, at its own scale.
  const Bounds lb = local_bounds(*c);
  const Vec3 scale = self.lossy_scale();
  const Vec3 size = lb.size() * glm::abs(scale);
  // Half a cell along the smallest scaled side: 4 by 1 by 6 with 2 slices gives 0.25.
  voxelHalfHeight = std::min({size.x, size.y, size.z}) / float(2 * std::max(slicesPerAxis, 1));
  voxels = hull_grid(lb, slicesPerAxis);
  if (isMeshCollider && isConcave) {
    const std::vector<Vec3>* verts = mesh->mesh_vertices();
    const std::vector<int>* tris = mesh->mesh_indices();
    std::vector<Vec3> inside;
    if (verts && tris)
      for (const Vec3& p : voxels)
        if (inside_mesh(p, *verts, *tris)) inside.push_back(p);
    // A thin or open mesh may hold no grid point; the centre then takes their place, so the lift
    // still has a point to act on.
    if (inside.empty()) inside.push_back(lb.center());
    voxels = std::move(inside);
  }
  RigidBody* b = lifted();
  // A mass of 1000 at density 500 displaces 2 cubic units, worked out once here. No body or no
  // density gives no lift.
  const float volume = b && density > 0 ? b->mass / density : 0;
  weld_points(voxels, voxelsLimit);
  const float g = PhysicsWorld::of(scene()) ? std::fabs(PhysicsWorld::of(scene())->gravity().y) : 9.81f;
  // For those 2 units and gravity 9.81 the whole lift is 19620; over 8 points that is 2452.5
  // apiece.
  localArchimedesForce =
      voxels.empty() ? Vec3(0) : Vec3(0, WATER_DENSITY * g * volume, 0) / float(voxels.size());
  measured = false;
}

void Buoyancy::fixed_update(float dt) {
  RigidBody* b = lifted();
  if (!b || !water || dt <= 0) return;
  const SceneObject& self = obj();
  const Vec3 p = self.position();
  // Taken from positions, not from the body, and used below for the splash test. The first tick
  // has no earlier position, so the hull counts as standing still.
  vel = measured ? (p - prev_vel) / dt : Vec3(0);
  prev_vel = p;
  measured = true;
  const float w = water->position().y;
  // Dry land below the surface's height carries nothing, and nothing splashes there.
  if (!water_covers(water.get(), p)) {
    if (ParticleSystem* fx = splash(); fx && fx->is_playing()) fx->stop();
    return;
  }
  if (ParticleSystem* fx = splash()) {
    const bool cutting = p.y < w + 2 && p.y > w - 2 && glm::length(vel) > 1;
    if (cutting && !fx->is_playing()) fx->play();
    if (!cutting && fx->is_playing()) fx->stop();
  }
  if (b->is_kinematic) return;
  const Pose pose = self.world_pose();
  for (const Vec3& v : voxels) {
    const Vec3 at = pose.transform_point(v);
    const float k = submerged_share(at.y, voxelHalfHeight, w);
    if (k < 0) continue;
    // The brake is not divided by the number of points, so more of them damp the hull harder. The
    // root makes a barely wet cell lift early: a quarter under water already gives half the force.
    b->add_force_at_position(-b->point_velocity(at) * DAMPFER * b->mass + std::sqrt(k) * localArchimedesForce, at);
  }
}

}  // namespace gy
