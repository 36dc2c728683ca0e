#pragma once
// Navigation: one navigation mesh per scene, built from the scene's static geometry, and one crowd
// that walks every navigation agent over it with local avoidance. Create it once the scene exists
// (`NavigationWorld nav(scene);`), as the physics world is, and drop it before the scene.
//
// The mesh is built on demand (`build`, which the `NavigationSurface` component calls before the
// first frame tick of a loaded scene): every active, solid collider without a rigid body above it
// is walkable geometry where it faces up gently enough, and an obstacle elsewhere. The mesh is
// made of square tiles, built on worker threads and joined on the calling thread.
//
// Each frame (before rendering, after the frame ticks and routines, so destinations set there
// count) the crowd moves its agents and each agent's object follows, turned towards where it goes.
//
// Agents whose destination lies on another island of the mesh (behind walls, across water, or off
// the mesh altogether) are not sent: they wait where they are, and NavigationAgent::path_status()
// says why.
#include <memory>
#include <vector>

#include "platform/core/scene.h"

namespace gy {

class NavigationAgent;

struct NavMeshSettings {
  float cell_size = 0.5f;     // world units of the voxel grid across [Limit: >0]
  float cell_height = 0.2f;   // world units of the voxel grid up [Limit: >0]
  float agent_radius = 0.4f;  // the mesh keeps this far from walls and edges; world units
  float agent_height = 1.8f;  // lowest headroom an agent passes under; world units
  float max_climb = 0.6f;     // highest step an agent climbs; world units
  float max_slope = 40;       // steepest walkable ground, degrees
  // Ground lower than this (world height) is never walkable: the shallows of a lake.
  float lowest_walkable = -1e30f;
  int tile_size = 96;         // cells per tile side [Limit: 16..256]
  int threads = 4;            // worker threads for the tiles [Limit: >=1]
};

class NavigationWorld : public SceneSystem {
 public:
  explicit NavigationWorld(Scene& scene);
  ~NavigationWorld() override;
  NavigationWorld(const NavigationWorld&) = delete;
  NavigationWorld& operator=(const NavigationWorld&) = delete;

  // The navigation world of a scene, or nullptr.
  static NavigationWorld* of(const Scene& scene);
  Scene& scene() const { return scene_; }

  // Builds the mesh from the scene's static colliders; replaces any mesh before and puts every
  // agent on the new one. False when there is no walkable ground (the old mesh is dropped too).
  bool build(const NavMeshSettings& settings);
  // The same from a triangle soup in world space (three indices a triangle).
  bool build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles, const NavMeshSettings& settings);
  bool has_mesh() const;

  struct BuildStats {
    double milliseconds = 0;  // the whole build, gathering included
    int triangles = 0;        // input geometry
    int tiles = 0;            // tiles with walkable ground
    int polygons = 0;
    int islands = 0;          // parts of the mesh not joined to each other
  };
  const BuildStats& build_stats() const { return stats_; }

  // The nearest point of the mesh within `reach` across and `reach_up` up or down of `p`.
  bool nearest_point(Vec3 p, Vec3* out, float reach = 2, float reach_up = 4) const;
  // Whether an agent standing at `from` could walk to `to` (both snapped to the mesh as above).
  bool reachable(Vec3 from, Vec3 to) const;
  // The corners of the path from `from` to `to`; false when `to` is not reachable.
  bool find_path(Vec3 from, Vec3 to, std::vector<Vec3>* corners) const;

  // The crowd's move of this frame (the scene calls it through before_render; benchmarks and tests
  // may call it directly).
  void update_crowd(float dt);
  int agent_count() const;  // agents walking on the mesh now
  double last_crowd_milliseconds() const { return crowd_ms_; }

  void before_render() override;

  // Agents join and leave (NavigationAgent calls these).
  void attach(NavigationAgent* a);
  void detach(NavigationAgent* a);

  struct Impl;

 private:
  friend class NavigationAgent;
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  BuildStats stats_;
  double crowd_ms_ = 0;
};

}  // namespace gy
