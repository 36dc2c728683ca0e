#pragma once
// The hull `Buoyancy`: at the start of play it divides its collider's bounds into a grid of sample
// points (only those inside the mesh for a concave hull), welds the closest ones together until at
// most `voxelsLimit` are left and shares out an Archimedes force that, fully under water, carries
// the body it stands on (the rigid body of its top-most ancestor) `WATER_DENSITY / density` times
// over. Each physics tick every point near or under the surface pushes that body up, by the share
// of its cell under water, and brakes it, and the splash "patrs" plays while the hull cuts the
// surface at speed.
#include <vector>

#include "platform/core/bounds.h"
#include "platform/core/component.h"

namespace gy {

class Collider;
class ParticleSystem;
class RigidBody;

struct Buoyancy : ComponentOf<Buoyancy> {
  GY_COMPONENT_NAME("Buoyancy")
  static constexpr float DAMPFER = 0.1f;
  static constexpr float WATER_DENSITY = 1000;

  float density = 500;    // with the body's mass, gives the volume displaced
  int slicesPerAxis = 2;  // sample grid per axis [Limit: 1..]
  bool isConcave = false; // a mesh hull samples only points inside its mesh
  int voxelsLimit = 16;   // most sample points kept

  float voxelHalfHeight = 0;     // half the height of one sample cell
  Vec3 localArchimedesForce{0};  // per sample point
  std::vector<Vec3> voxels;      // sample points in the hull's frame
  bool isMeshCollider = false;
  ObjRef body;                   // the object of the body lifted
  Vec3 vel{0};
  Vec3 prev_vel{0};              // the hull's position one tick ago
  bool measured = false;
  ObjRef emiter;                 // the splash "patrs"
  ObjRef water;                  // the water surface

  static void handlers(Handlers<Buoyancy>& h);
  void fields(FieldVisitor& f) override;
  void fixed_update(float dt) override;

  void NewParent();
  RigidBody* lifted() const;
  ParticleSystem* splash() const;
};

// The sample grid: `slices` cells per axis over `b`, one point in the middle of each cell, in the
// order x, y, z with z changing fastest.
std::vector<Vec3> hull_grid(const Bounds& b, int slices);
// While there are more than `limit` points, the closest pair (the first found of the smallest
// distance) is replaced by its midpoint at the end. Only for more than 2 points and a limit of 2
// or more.
void weld_points(std::vector<Vec3>& points, int limit);
// Whether `p` lies inside the triangle mesh: the segment from 1000 units out to `p` crosses it
// along each of the six axis directions.
bool inside_mesh(Vec3 p, const std::vector<Vec3>& vertices, const std::vector<int>& triangles);
// The share of a sample cell of half height `half` centred at height `y` that counts under water
// at level `w`, in [0, 1]; negative when the whole cell is above the surface.
float submerged_share(float y, float half, float w);
// The collider's bounds in its object's frame, before scale.
Bounds local_bounds(const Collider& c);

}  // namespace gy
