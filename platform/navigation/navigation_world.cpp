/*
 * Builds a tiled walking mesh from the scene's static colliders with Recast and moves agents over
 * it with a Detour crowd. A build gathers world-space triangles, turns them into tiles on worker
 * threads, then makes the mesh, its query and the crowd, numbers the connected islands and lets
 * the enabled agents join. Each frame update_crowd first picks up objects that other code has
 * moved, then steps the crowd and writes positions and headings back. An agent and the crowd find
 * each other through index_ and by_index, which must change together; an index_ of -1 means the
 * agent is waiting and has no place in the crowd.
 */
#include "platform/navigation/navigation_world.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/navigation/navigation_agent.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/mesh_collider.h"

namespace gy {

namespace {

using SteadyClock = std::chrono::steady_clock;
double ms_since(SteadyClock::time_point t0) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

// Set on walkable polygons when a tile is built and required by both the query's filter and the
// crowd's, so a polygon without it is invisible to searches.
constexpr unsigned short kWalkFlag = 1;
// The crowd's capacity and the fixed length of by_index. When it is full, addAgent gives -1 and
// the agent stays listed but waiting.
constexpr int kMaxAgents = 512;
constexpr int kQueryNodes = 4096;

// One tile's built data, ready for the mesh.
struct TileData {
  int x = 0, z = 0;
  // Allocated by Detour and null for a tile with nothing to walk on. The mesh owns it once addTile
  // succeeds; until then it must be released with dtFree.
  unsigned char* data = nullptr;
  int size = 0;
};

// The triangles in the flat arrays Recast reads: three floats a vertex, three indices and one area
// a triangle.
struct Soup {
  std::vector<float> verts;  // x, y, z
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  float bmin[3], bmax[3];
};

// Every triangle of the scene's static solid colliders, in world space.
void gather(const Scene& scene, std::vector<Vec3>& verts, std::vector<int>& tris) {
  auto add_box = [&](const Mat4& m, Vec3 center, Vec3 size) {
    const int base = static_cast<int>(verts.size());
    for (int i = 0; i < 8; ++i) {
      // The bits of i pick the corner: 5 is binary 101, so it lies at +x, -y, +z.
      const Vec3 c = center + Vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f) * size;
      verts.push_back(Vec3(m * Vec4(c, 1)));
    }
    // Each face as two triangles, wound so that cross(b - a, c - a) points out of the box.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const Vec3 mid = Vec3(m * Vec4(center, 1));
    for (auto& f : faces) {
      int q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
      const Vec3 n = glm::cross(verts[q[1]] - verts[q[0]], verts[q[2]] - verts[q[0]]);
      const Vec3 out = (verts[q[0]] + verts[q[2]]) * 0.5f - mid;
      // Recast takes a triangle as ground only if its normal points up, so a wrongly wound top
      // face would be lost. The top face 2, 3, 7, 6 of an unrotated box gives a normal pointing
      // down; swapping the second and fourth corners makes it 2, 6, 7, 3, which points up. Testing
      // after the transform also covers mirrored objects.
      if (glm::dot(n, out) < 0) std::swap(q[1], q[3]);
      tris.insert(tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
  };
  std::vector<Collider*> colliders;
  for (const auto& root : scene.roots())
    if (root->active_self())
      for (Collider* c : root->get_all_in_children<Collider>()) colliders.push_back(c);
  for (Collider* c : colliders) {
    // The mesh is not updated when things move, so whatever hangs on a rigid body is left out, and
    // so are triggers, which are not solid.
    if (!c->is_active_and_enabled() || c->is_trigger || c->attached_rigidbody()) continue;
    // Walkers are not ground: an agent's own collider moves with it.
    if (c->obj().get_in_parent<NavigationAgent>()) continue;
    const Mat4 m = c->obj().world_matrix();
    if (const auto* mv = c->mesh_vertices(); mv && c->mesh_indices()) {
      const auto* mi = c->mesh_indices();
      // The collider's indices count from its own first vertex, so they are shifted past the
      // vertices already gathered.
      const int base = static_cast<int>(verts.size());
      for (Vec3 v : *mv) verts.push_back(Vec3(m * Vec4(v, 1)));
      for (size_t i = 0; i + 2 < mi->size(); i += 3)
        tris.insert(tris.end(), {base + (*mi)[i], base + (*mi)[i + 1], base + (*mi)[i + 2]});
      continue;
    }
    // Boxes as they are; round shapes as the box around them, which is near enough for walking.
    const ShapeParams s = c->shape_params();
    if (s.kind == ShapeParams::Kind::Box) {
      add_box(m, s.center, s.size);
    } else if (s.kind == ShapeParams::Kind::Sphere) {
      add_box(m, s.center, Vec3(2 * s.radius));
    } else if (s.kind == ShapeParams::Kind::Capsule) {
      Vec3 size(2 * s.radius);
      // The long side is never shorter than the round part: radius 0.5 and height 2 along y give a
      // 1 x 2 x 1 box, while height 0.6 gives a cube of side 1. The clamp keeps the axis a valid
      // index.
      size[std::clamp(s.direction, 0, 2)] = std::max(s.height, 2 * s.radius);
      add_box(m, s.center, size);
    }
  }
}

}  // namespace

// Between calls mesh, query and crowd are either all set or all null, so testing one of them is
// enough.
struct NavigationWorld::Impl {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  NavMeshSettings settings;
  // Island of each polygon: islands[tile index][poly index].
  std::vector<std::vector<int>> islands;
  std::vector<NavigationAgent*> agents;  // every attached agent, on the mesh or waiting for it
  std::vector<NavigationAgent*> by_index;  // crowd index -> agent

  ~Impl() { clear(); }
  // The crowd and the query point into the mesh, so they go first. The agents' index_ values are
  // not touched here; the caller has to set them to -1, or they would name slots that no longer
  // exist.
  void clear() {
    if (crowd) dtFreeCrowd(crowd);
    if (query) dtFreeNavMeshQuery(query);
    if (mesh) dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    mesh = nullptr;
    islands.clear();
    by_index.assign(kMaxAgents, nullptr);
  }

  // Looks in a box reaching `reach` to each side in x and z and `reach_up` both up and down.
  // Returns 0 without a mesh or when nothing is near, and then leaves `out` as it was.
  dtPolyRef nearest(Vec3 p, float reach, float reach_up, Vec3* out) const {
    if (!query) return 0;
    const float ext[3] = {reach, reach_up, reach};
    const float pos[3] = {p.x, p.y, p.z};
    float n[3];
    dtPolyRef ref = 0;
    // Detour reports success even when the box holds no polygon, so the reference is tested as
    // well as the status.
    if (dtStatusFailed(query->findNearestPoly(pos, ext, &filter, &ref, n)) || !ref) return 0;
    if (out) *out = Vec3(n[0], n[1], n[2]);
    return ref;
  }
  // Two polygons are connected exactly when their numbers match, which saves a path search. Needs
  // a mesh; a reference outside the table gives -1.
  int island(dtPolyRef ref) const {
    unsigned int salt, it, ip;
    mesh->decodePolyId(ref, salt, it, ip);
    if (it >= islands.size() || ip >= islands[it].size()) return -1;
    return islands[it][ip];
  }

  // Flood fill over the polygon links, which also cross tile borders, so it must run after the
  // last tile has been added.
  void find_islands(int* count) {
    const int max_tiles = mesh->getMaxTiles();
    islands.assign(max_tiles, {});
    // Detour's non-const getTile is private, hence the const pointer.
    const dtNavMesh* cm = mesh;
    for (int t = 0; t < max_tiles; ++t) {
      const dtMeshTile* tile = cm->getTile(t);
      if (tile && tile->header) islands[t].assign(tile->header->polyCount, -1);
    }
    int next = 0;
    std::vector<dtPolyRef> stack;
    for (int t = 0; t < max_tiles; ++t) {
      const dtMeshTile* tile = cm->getTile(t);
      if (!tile || !tile->header) continue;
      const dtPolyRef base = mesh->getPolyRefBase(tile);
      for (int p = 0; p < tile->header->polyCount; ++p) {
        if (islands[t][p] >= 0) continue;
        const int id = next++;
        islands[t][p] = id;
        // A polygon reference is the tile's base reference with the polygon's index in the low
        // bits.
        stack.assign(1, base | static_cast<dtPolyRef>(p));
        while (!stack.empty()) {
          const dtPolyRef ref = stack.back();
          stack.pop_back();
          const dtMeshTile* rt = nullptr;
          const dtPoly* poly = nullptr;
          if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &rt, &poly))) continue;
          for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = rt->links[l].next) {
            const dtPolyRef nb = rt->links[l].ref;
            if (!nb) continue;
            unsigned int salt, it, ip;
            mesh->decodePolyId(nb, salt, it, ip);
            if (it < islands.size() && ip < islands[it].size() && islands[it][ip] < 0) {
              // Numbered before it is pushed, so a polygon reached from several neighbours enters
              // the stack only once.
              islands[it][ip] = id;
              stack.push_back(nb);
            }
          }
        }
      }
    }
    *count = next;
  }
};

NavigationWorld::NavigationWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {
  impl_->by_index.assign(kMaxAgents, nullptr);
  impl_->filter.setIncludeFlags(kWalkFlag);
  impl_->filter.setExcludeFlags(0);
  // Registered with the scene so that of() finds it when later agents are created.
  scene_.add_system(this);
  // Agents made before the world was are picked up now.
  for (const auto& r : scene_.roots())
    for (NavigationAgent* a : r->get_all_in_children<NavigationAgent>(true))
      if (a->created_) attach(a);
}

// Agents can outlive the world. Their methods test world_ and index_, so clearing both turns later
// calls into no-ops.
NavigationWorld::~NavigationWorld() {
  for (NavigationAgent* a : impl_->agents) {
    a->world_ = nullptr;
    a->index_ = -1;
  }
  scene_.remove_system(this);
}

NavigationWorld* NavigationWorld::of(const Scene& scene) {
  for (SceneSystem* s : scene.systems())
    if (auto* n = dynamic_cast<NavigationWorld*>(s)) return n;
  return nullptr;
}

bool NavigationWorld::has_mesh() const { return impl_->mesh != nullptr; }

bool NavigationWorld::build(const NavMeshSettings& settings) {
  const auto t0 = SteadyClock::now();
  std::vector<Vec3> verts;
  std::vector<int> tris;
  gather(scene_, verts, tris);
  const bool ok = build(verts, tris, settings);
  // Replaces the time set by the inner build, so that gathering the triangles is counted too.
  stats_.milliseconds = ms_since(t0);
  return ok;
}

// The old mesh is dropped before the input is checked, so a failed build leaves no mesh and every
// agent waiting.
bool NavigationWorld::build(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                            const NavMeshSettings& in) {
  const auto t0 = SteadyClock::now();
  // Agents leave the old mesh; they join the new one at the end.
  for (NavigationAgent* a : impl_->agents) a->index_ = -1;
  impl_->clear();
  stats_ = {};
  NavMeshSettings s = in;
  // The lower limits keep the divisions below away from zero and the grid from growing without
  // bound through tiny cells.
  s.cell_size = std::max(s.cell_size, 0.05f);
  s.cell_height = std::max(s.cell_height, 0.02f);
  s.tile_size = std::clamp(s.tile_size, 16, 256);
  s.threads = std::max(s.threads, 1);
  impl_->settings = s;
  stats_.triangles = static_cast<int>(triangles.size() / 3);
  if (vertices.empty() || triangles.size() < 3) return false;

  Soup soup;
  soup.verts.reserve(vertices.size() * 3);
  for (Vec3 v : vertices) soup.verts.insert(soup.verts.end(), {v.x, v.y, v.z});
  soup.tris.assign(triangles.begin(), triangles.end());
  const int nv = static_cast<int>(vertices.size()), nt = static_cast<int>(triangles.size() / 3);
  // Recast does not check indices, so a bad one has to be caught before it reads past the
  // vertices.
  for (int i : soup.tris)
    if (i < 0 || i >= nv) return false;
  soup.areas.assign(nt, 0);
  rcContext ctx(false);
  rcMarkWalkableTriangles(&ctx, s.max_slope, soup.verts.data(), nv, soup.tris.data(), nt, soup.areas.data());
  for (int t = 0; t < nt; ++t) {
    const int* tr = &soup.tris[3 * t];
    const float top = std::max({soup.verts[3 * tr[0] + 1], soup.verts[3 * tr[1] + 1], soup.verts[3 * tr[2] + 1]});
    // Only triangles lying wholly below the limit lose their walkable mark; one with corners at
    // -2, -1 and 0.5 passes a limit of 0. They are still rasterised, so they keep blocking space.
    if (top < s.lowest_walkable) soup.areas[t] = RC_NULL_AREA;
  }
  rcCalcBounds(soup.verts.data(), nv, soup.bmin, soup.bmax);

  const float cs = s.cell_size, ch = s.cell_height;
  // Rounded to the cautious side: with cells 0.25 high and 0.3 wide, a height of 1.9 becomes 8
  // cells, a climb of 0.4 becomes 1 and a radius of 0.4 becomes 2.
  const int walk_h = static_cast<int>(std::ceil(s.agent_height / ch));
  const int walk_climb = static_cast<int>(std::floor(s.max_climb / ch));
  const int walk_r = static_cast<int>(std::ceil(s.agent_radius / cs));
  // Each tile is built with a margin of neighbouring ground, so erosion and region building see
  // past its edge and adjoining tiles match. The margin is cut off again later.
  const int border = walk_r + 3;
  int gw = 0, gh = 0;
  rcCalcGridSize(soup.bmin, soup.bmax, cs, &gw, &gh);
  const int ts = s.tile_size;
  // Rounds up so a partly filled last tile counts: 100 cells in tiles of 64 give (100 + 63) / 64 =
  // 2.
  const int tw = (gw + ts - 1) / ts, th = (gh + ts - 1) / ts;
  const float tile_world = ts * cs;

  // Triangles by tile, from their bounds, so each tile rasterises only its own.
  std::vector<std::vector<int>> tile_tris(static_cast<size_t>(tw * th));
  // A triangle inside a tile's margin belongs to that tile too. With tiles 16 units wide and a pad
  // of 1.25, one spanning x 15 to 15.5 from the origin goes to tiles 0 and 1.
  const float pad = border * cs;
  for (int t = 0; t < nt; ++t) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* v = &soup.verts[3 * soup.tris[3 * t + k]];
      lo[0] = std::min(lo[0], v[0]);
      hi[0] = std::max(hi[0], v[0]);
      lo[1] = std::min(lo[1], v[2]);
      hi[1] = std::max(hi[1], v[2]);
    }
    const int x0 = std::max(0, static_cast<int>((lo[0] - pad - soup.bmin[0]) / tile_world));
    const int x1 = std::min(tw - 1, static_cast<int>((hi[0] + pad - soup.bmin[0]) / tile_world));
    const int z0 = std::max(0, static_cast<int>((lo[1] - pad - soup.bmin[2]) / tile_world));
    const int z1 = std::min(th - 1, static_cast<int>((hi[1] + pad - soup.bmin[2]) / tile_world));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) tile_tris[z * tw + x].push_back(t);
  }

  // Runs on several threads at once, so it only reads the shared arrays and keeps its work in
  // locals. Data stays null when the tile has no ground or a step fails; the other tiles carry on.
  auto build_tile = [&](int tx, int tz, rcContext& c) -> TileData {
    TileData out;
    out.x = tx;
    out.z = tz;
    const auto& mine = tile_tris[tz * tw + tx];
    if (mine.empty()) return out;
    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = s.max_slope;
    cfg.walkableHeight = walk_h;
    cfg.walkableClimb = walk_climb;
    cfg.walkableRadius = walk_r;
    // Twelve world units expressed in cells, 48 of them at a cell size of 0.25.
    cfg.maxEdgeLen = static_cast<int>(12 / cs);
    cfg.maxSimplificationError = 1.3f;
    // Region sizes are in cells: those under 64 are dropped unless joined to others, and those
    // under 400 are merged into a neighbour where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Detour's own limit for a polygon's corners; it refuses tiles built with more.
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = ts;
    cfg.borderSize = border;
    cfg.width = ts + 2 * border;
    cfg.height = ts + 2 * border;
    cfg.detailSampleDist = cs * 6;
    cfg.detailSampleMaxError = ch * 1;
    // The bounds move outwards by the margin to match the enlarged width and height. Height spans
    // the whole scene, so all tiles share one vertical origin.
    cfg.bmin[0] = soup.bmin[0] + tx * tile_world - border * cs;
    cfg.bmin[1] = soup.bmin[1];
    cfg.bmin[2] = soup.bmin[2] + tz * tile_world - border * cs;
    cfg.bmax[0] = soup.bmin[0] + (tx + 1) * tile_world + border * cs;
    cfg.bmax[1] = soup.bmax[1];
    cfg.bmax[2] = soup.bmin[2] + (tz + 1) * tile_world + border * cs;

    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    // Each exit after the first allocation passes through here. Steps not reached leave their
    // pointers null, which Recast's free functions accept.
    auto done = [&] {
      rcFreeHeightField(solid);
      rcFreeCompactHeightfield(chf);
      rcFreeContourSet(cset);
      rcFreePolyMesh(pmesh);
      rcFreePolyMeshDetail(dmesh);
      return out;
    };
    if (!rcCreateHeightfield(&c, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cs, ch)) return done();
    for (int t : mine) {
      const int* tr = &soup.tris[3 * t];
      if (!rcRasterizeTriangle(&c, &soup.verts[3 * tr[0]], &soup.verts[3 * tr[1]], &soup.verts[3 * tr[2]],
                               soup.areas[t], *solid, walk_climb))
        return done();
    }
    // This filter can make low steps walkable, so it comes before the two that take walkability
    // away from ledges and from places without headroom.
    rcFilterLowHangingWalkableObstacles(&c, walk_climb, *solid);
    rcFilterLedgeSpans(&c, walk_h, walk_climb, *solid);
    rcFilterWalkableLowHeightSpans(&c, walk_h, *solid);
    chf = rcAllocCompactHeightfield();
    if (!rcBuildCompactHeightfield(&c, walk_h, walk_climb, *solid, *chf)) return done();
    // Pulls the ground back from walls by the agent's radius, so path finding can treat an agent
    // as a point.
    if (!rcErodeWalkableArea(&c, walk_r, *chf)) return done();
    if (!rcBuildRegionsMonotone(&c, *chf, border, cfg.minRegionArea, cfg.mergeRegionArea)) return done();
    cset = rcAllocContourSet();
    if (!rcBuildContours(&c, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return done();
    if (cset->nconts == 0) return done();
    pmesh = rcAllocPolyMesh();
    if (!rcBuildPolyMesh(&c, *cset, cfg.maxVertsPerPoly, *pmesh)) return done();
    dmesh = rcAllocPolyMeshDetail();
    if (!rcBuildPolyMeshDetail(&c, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) return done();
    // Vertex indices are 16 bits wide with 0xffff meaning none, so a tile with that many vertices
    // cannot be stored.
    if (pmesh->npolys == 0 || pmesh->nverts >= 0xffff) return done();
    // Recast leaves the flags at zero, with which the filters would reject every polygon.
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike the cell counts in cfg.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.max_climb;
    p.tileX = tx;
    // Detour calls the second axis of the tile grid y; here it is world z.
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) out.data = nullptr;
    return done();
  };

  // Tiles on worker threads; each has its own context, and the mesh takes them here afterwards.
  std::vector<TileData> built(static_cast<size_t>(tw * th));
  std::atomic<int> next{0};
  auto worker = [&] {
    rcContext c(false);
    // The atomic counter hands out each tile once. The number splits into column and row: 7 in a
    // grid 3 wide is x 1, z 2.
    for (int i = next++; i < tw * th; i = next++) built[i] = build_tile(i % tw, i / tw, c);
  };
  const int nthreads = std::min(s.threads, tw * th);
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works as well.
  for (int i = 1; i < nthreads; ++i) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();

  int tiles = 0;
  for (auto& b : built) tiles += b.data ? 1 : 0;
  if (tiles == 0) return false;
  dtNavMeshParams np{};
  // The origin and tile size must be those the tiles were cut with, or Detour would look for
  // positions in the wrong tile.
  rcVcopy(np.orig, soup.bmin);
  np.tileWidth = tile_world;
  np.tileHeight = tile_world;
  // A 32-bit polygon reference shares its bits between tile, polygon and salt, and Detour wants at
  // least 10 for the salt, leaving 22. A grid of 50 tiles rounds up to 64, so 6 bits name the tile
  // and 16 the polygon, up to 65536 a tile.
  const int tile_bits = std::min(static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tw * th)))), 14);
  np.maxTiles = 1 << tile_bits;
  np.maxPolys = 1 << (22 - tile_bits);
  impl_->mesh = dtAllocNavMesh();
  if (dtStatusFailed(impl_->mesh->init(&np))) {
    // No tile has been handed to the mesh yet, so the data is still ours to free.
    for (auto& b : built) dtFree(b.data);
    impl_->clear();
    return false;
  }
  for (auto& b : built) {
    if (!b.data) continue;
    // With this flag the mesh frees the data later, but only if it accepted the tile; a refused
    // one is freed here.
    if (dtStatusFailed(impl_->mesh->addTile(b.data, b.size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(b.data);
  }
  impl_->query = dtAllocNavMeshQuery();
  impl_->query->init(impl_->mesh, kQueryNodes);
  impl_->crowd = dtAllocCrowd();
  // The radius is the largest the crowd plans for; agent_params clamps to the same 1.5, so the two
  // must change together.
  impl_->crowd->init(kMaxAgents, 1.5f, impl_->mesh);
  // A cheap avoidance setting: a crowd of goblins and chickens does not need the finest steering.
  dtObstacleAvoidanceParams av = *impl_->crowd->getObstacleAvoidanceParams(0);
  av.adaptiveDivs = 5;
  av.adaptiveRings = 2;
  av.adaptiveDepth = 1;
  // Slot 0 is the one agent_params selects for every agent.
  impl_->crowd->setObstacleAvoidanceParams(0, &av);
  // The crowd has filters of its own, apart from the query's; both ask for the same flag so that
  // agents and path queries agree on what is ground.
  impl_->crowd->getEditableFilter(0)->setIncludeFlags(kWalkFlag);

  stats_.tiles = tiles;
  const dtNavMesh* cm = impl_->mesh;
  for (int t = 0; t < cm->getMaxTiles(); ++t)
    if (const dtMeshTile* tile = cm->getTile(t); tile && tile->header) stats_.polygons += tile->header->polyCount;
  impl_->find_islands(&stats_.islands);
  stats_.milliseconds = ms_since(t0);
  // Comes last because attaching can send a stored destination, which needs the crowd and the
  // island numbers.
  for (NavigationAgent* a : impl_->agents)
    if (a->is_active_and_enabled()) {
      a->index_ = -1;
      attach(a);
    }
  return true;
}

bool NavigationWorld::nearest_point(Vec3 p, Vec3* out, float reach, float reach_up) const {
  return impl_->nearest(p, reach, reach_up, out) != 0;
}

// Both points are first moved to the nearest ground within 2 units sideways and 4 up or down; a
// point with none nearby is unreachable.
bool NavigationWorld::reachable(Vec3 from, Vec3 to) const {
  const dtPolyRef a = impl_->nearest(from, 2, 4, nullptr), b = impl_->nearest(to, 2, 4, nullptr);
  return a && b && impl_->island(a) == impl_->island(b);
}

bool NavigationWorld::find_path(Vec3 from, Vec3 to, std::vector<Vec3>* corners) const {
  Vec3 a3, b3;
  const dtPolyRef a = impl_->nearest(from, 2, 4, &a3), b = impl_->nearest(to, 2, 4, &b3);
  // Without this test findPath would still succeed for an end it cannot reach, with a path to the
  // closest polygon it found.
  if (!a || !b || impl_->island(a) != impl_->island(b)) return false;
  std::vector<dtPolyRef> polys(1024);
  int n = 0;
  if (dtStatusFailed(impl_->query->findPath(a, b, &a3.x, &b3.x, &impl_->filter, polys.data(), &n, 1024)) || n == 0)
    return false;
  if (corners) {
    std::vector<float> pts(3 * 256);
    int np = 0;
    // Pulls the chain of polygons tight into the corners to walk through, from the snapped start
    // to the snapped end.
    impl_->query->findStraightPath(&a3.x, &b3.x, polys.data(), n, pts.data(), nullptr, nullptr, &np, 256);
    corners->clear();
    for (int i = 0; i < np; ++i) corners->push_back(Vec3(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]));
  }
  return true;
}

void NavigationWorld::before_render() { update_crowd(scene_.delta_time()); }

}  // namespace gy

namespace gy {

namespace {
dtCrowdAgentParams agent_params(const NavigationAgent& a) {
  dtCrowdAgentParams p{};
  // The upper limit is the radius the crowd was set up with.
  p.radius = std::clamp(a.radius, 0.05f, 1.5f);
  p.height = std::max(a.height, 0.1f);
  p.maxAcceleration = std::max(a.acceleration, 0.0f);
  p.maxSpeed = std::max(a.speed, 0.0f);
  // Both ranges grow with the agent: a radius of 0.4 looks 3.2 units around for neighbours and 12
  // ahead to shorten its path.
  p.collisionQueryRange = p.radius * 8;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = a.avoidance ? 2.0f : 0.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO;
  if (a.avoidance) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}
}  // namespace

// May be called repeatedly: the list takes an agent once, and one already in the crowd is left
// alone. Without a crowd the agent is only listed, and the next successful build takes it in if it
// is enabled.
void NavigationWorld::attach(NavigationAgent* a) {
  auto& list = impl_->agents;
  if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
  a->world_ = this;
  if (!impl_->crowd || a->index_ >= 0) return;
  const Vec3 foot = a->obj().position() - Vec3(0, a->base_offset, 0);
  Vec3 on;
  if (!impl_->nearest(foot, 2, 4, &on)) return;  // off the mesh: it waits there
  const dtCrowdAgentParams p = agent_params(*a);
  const int idx = impl_->crowd->addAgent(&on.x, &p);
  if (idx < 0) return;
  impl_->by_index[idx] = a;
  a->index_ = idx;
  a->written_ = on;
  // A destination given while the agent was waiting, or kept through a warp or a rebuild, starts
  // to count now.
  if (a->has_destination_) a->send_to_crowd();
}

// Keeps world_, so that enabling the agent again can attach it. A second call, as when a disabled
// agent is destroyed, does nothing more.
void NavigationWorld::detach(NavigationAgent* a) {
  if (a->index_ >= 0 && impl_->crowd) {
    impl_->crowd->removeAgent(a->index_);
    impl_->by_index[a->index_] = nullptr;
  }
  a->index_ = -1;
  auto& list = impl_->agents;
  list.erase(std::remove(list.begin(), list.end(), a), list.end());
}

void NavigationWorld::update_crowd(float dt) {
  if (!impl_->crowd) return;
  const auto t0 = SteadyClock::now();
  dtCrowd& crowd = *impl_->crowd;
  // Objects that other code moved since the crowd last put them are taken up where they are now.
  for (int i = 0; i < kMaxAgents; ++i) {
    NavigationAgent* a = impl_->by_index[i];
    if (!a) continue;
    const Vec3 foot = a->obj().position() - Vec3(0, a->base_offset, 0);
    // Smaller shifts are not taken up; the crowd's position overwrites them below.
    if (glm::distance(foot, a->written_) > 0.5f) a->warp(foot);
  }
  // With no time passing the crowd stands still, but positions are still written back.
  if (dt > 0) crowd.update(dt, nullptr);
  for (int i = 0; i < kMaxAgents; ++i) {
    NavigationAgent* a = impl_->by_index[i];
    if (!a) continue;
    const dtCrowdAgent* ag = crowd.getAgent(i);
    if (!ag || !ag->active) continue;
    const Vec3 pos(ag->npos[0], ag->npos[1], ag->npos[2]);
    a->written_ = pos;
    SceneObject& o = a->obj();
    const Vec3 v(ag->vel[0], 0, ag->vel[2]);
    // Below this speed the direction is mostly noise and would make a standing agent twitch, so
    // the heading is kept.
    if (glm::length(v) > 0.1f && dt > 0) {
      // Turn towards the way it goes, no faster than its angular speed.
      const float want = glm::degrees(std::atan2(v.x, v.z));
      const float have = euler_angles(o.rotation()).y;
      // Wraps the difference into -180 to 180 for the shorter turn. Wanting 170 from -170 gives
      // 340 + 540 = 880, which leaves 160, less 180 is -20: a turn of 20 degrees back instead of
      // 340 forward.
      float diff = std::fmod(want - have + 540.0f, 360.0f) - 180.0f;
      const float step = a->angular_speed * dt;
      diff = std::clamp(diff, -step, step);
      // Only the turn about y is kept; any tilt of the object is reset.
      o.set_pose(pos + Vec3(0, a->base_offset, 0), euler(Vec3(0, have + diff, 0)));
    } else {
      o.set_position(pos + Vec3(0, a->base_offset, 0));
    }
  }
  crowd_ms_ = ms_since(t0);
}

// Counts those in the crowd; agents waiting off the mesh are not included.
int NavigationWorld::agent_count() const {
  int n = 0;
  for (NavigationAgent* a : impl_->by_index) n += a ? 1 : 0;
  return n;
}

// The agent's side.

void NavigationAgent::fields(FieldVisitor& f) {
  f("speed", speed);
  f("acceleration", acceleration);
  f("angular_speed", angular_speed);
  f("radius", radius);
  f("height", height);
  f("base_offset", base_offset);
  f("stopping_distance", stopping_distance);
  f("avoidance", avoidance);
}

// May find no world yet; the world's constructor then attaches the agent when it is made.
void NavigationAgent::on_create() { world_ = NavigationWorld::of(scene()); }
void NavigationAgent::on_enable() {
  if (world_) world_->attach(this);
}
// The destination and the stopped state survive, so enabling the agent again resumes its way.
void NavigationAgent::on_disable() {
  if (world_) world_->detach(this);
}
void NavigationAgent::on_destroy() {
  if (world_) world_->detach(this);
  world_ = nullptr;
}

void NavigationAgent::send_to_crowd() {
  if (!world_ || index_ < 0) return;
  auto& impl = *world_->impl_;
  dtCrowd& crowd = *impl.crowd;
  Vec3 on;
  const dtPolyRef target = impl.nearest(destination_, 2, 4, &on);
  const dtCrowdAgent* ag = crowd.getAgent(index_);
  // The first polygon of the agent's corridor is the one it stands on.
  const dtPolyRef here = ag ? ag->corridor.getFirstPoly() : 0;
  if (!target || !here || impl.island(target) != impl.island(here)) {
    // Nowhere it can walk to: it waits where it stands rather than pressing against an edge.
    status_ = PathStatus::Unreachable;
    crowd.resetMoveTarget(index_);
    // Dropping the target alone would leave the agent its current speed to coast on.
    set_velocity(Vec3(0));
    return;
  }
  status_ = PathStatus::Complete;
  // The status already tells that the place can be reached; resume() comes back here to make the
  // request.
  if (stopped_) return;
  crowd.requestMoveTarget(index_, target, &on.x);
}

bool NavigationAgent::set_destination(Vec3 d) {
  // A destination that follows a moving target is asked for every frame; small moves keep the
  // path the crowd already has.
  if (has_destination_ && index_ >= 0 && status_ == PathStatus::Complete && glm::distance(d, destination_) < 0.5f)
    return true;
  // The early return above leaves the stored destination alone, so small moves add up: a target
  // creeping 0.2 a call gets a new path on the third, at 0.6.
  destination_ = d;
  has_destination_ = true;
  if (index_ < 0) {
    // Reported as unreachable for now, but remembered; attach sends it once the agent gets onto
    // the mesh.
    status_ = PathStatus::Unreachable;
    return false;
  }
  send_to_crowd();
  return status_ == PathStatus::Complete;
}

void NavigationAgent::stop() {
  stopped_ = true;
  if (world_ && index_ >= 0) world_->impl_->crowd->resetMoveTarget(index_);
}

void NavigationAgent::resume() {
  if (!stopped_) return;
  stopped_ = false;
  if (has_destination_) send_to_crowd();
}

// Does not clear the stopped state, so a stopped agent given a new destination still waits for
// resume().
void NavigationAgent::reset_path() {
  has_destination_ = false;
  status_ = PathStatus::None;
  if (world_ && index_ >= 0) world_->impl_->crowd->resetMoveTarget(index_);
}

float NavigationAgent::remaining_distance() const {
  if (!has_destination_) return 0;
  return glm::distance(obj().position() - Vec3(0, base_offset, 0), destination_);
}

Vec3 NavigationAgent::velocity() const {
  if (!world_ || index_ < 0) return Vec3(0);
  const dtCrowdAgent* ag = world_->impl_->crowd->getAgent(index_);
  return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0);
}

void NavigationAgent::set_velocity(Vec3 v) {
  if (!world_ || index_ < 0) return;
  dtCrowdAgent* ag = world_->impl_->crowd->getEditableAgent(index_);
  if (!ag) return;
  // Current, adjusted and desired velocity are set together, since the crowd steers the current
  // one towards the others.
  for (int i = 0; i < 3; ++i) ag->vel[i] = ag->nvel[i] = ag->dvel[i] = v[i];
}

// A crowd agent cannot simply be moved, as its corridor starts at the old place, so it is removed
// and added afresh.
void NavigationAgent::warp(Vec3 p) {
  if (!world_) return;
  NavigationWorld* w = world_;
  if (index_ >= 0) {
    w->impl_->crowd->removeAgent(index_);
    w->impl_->by_index[index_] = nullptr;
    index_ = -1;
  }
  // Must come before attach, which reads the object's position to find the ground under it. A
  // disabled agent is only moved.
  obj().set_position(p + Vec3(0, base_offset, 0));
  if (is_active_and_enabled()) w->attach(this);
}

// The crowd holds its own copy of the settings, so changed fields have no effect on a walking
// agent until this is called. An agent not in the crowd gets them when it joins.
void NavigationAgent::apply_parameters() {
  if (!world_ || index_ < 0) return;
  const dtCrowdAgentParams p = agent_params(*this);
  world_->impl_->crowd->updateAgentParameters(index_, &p);
}

}  // namespace gy
