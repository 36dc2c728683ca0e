// Physics figures. The box stack and the jointed field are each built twice from one
// description, through the engine's physics layer and directly on Bullet, and stepped side by
// side in chunks, so the ratio of the two compares like with like on a noisy machine. Then how a
// jointed plate grows with its blocks, and ray and sphere casts against a machine on terrain.
//   bench_physics [ticks, default 300]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/common/bench_util.h"
#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "raw_bullet.h"
#include "scenarios/physics_scenes.h"
#include "model/catalogue/scene_names.h"

using namespace gy;
using bench::cpu_seconds;
using bench::figure;

namespace {

constexpr float kStep = 0.02f;

// The engine's side: a scene with its physics world, one frame per physics tick.
struct LayerWorld {
  Scene scene;
  PhysicsWorld physics{scene};
  explicit LayerWorld(const scenarios::PhysicsScene& layout) { scenarios::build(scene, layout); }
  void step() { scene.frame(kStep); }
};

// Both worlds step the same ticks in chunks of ten, the layer and Bullet taking turns.
void side_by_side(const char* name, const scenarios::PhysicsScene& layout, int ticks) {
  LayerWorld layer(layout);
  bench::RawWorld raw(layout);
  double t_layer = 0, t_raw = 0;
  for (int done = 0; done < ticks; done += 10) {
    double t = cpu_seconds();
    for (int i = 0; i < 10; ++i) layer.step();
    t_layer += cpu_seconds() - t;
    t = cpu_seconds();
    for (int i = 0; i < 10; ++i) raw.step(kStep);
    t_raw += cpu_seconds() - t;
  }
  const auto st = layer.physics.stats();
  std::printf("# %s: %zu bodies, %d joints, %d manifolds in Bullet, %lld layer steps\n", name, layout.bodies.size(),
              st.joints, raw.manifolds(), layer.physics.step_count());
  const std::string n(name);
  figure(n + " layer", t_layer * 1000 / ticks, "ms");
  figure(n + " bullet", t_raw * 1000 / ticks, "ms");
  figure(n + " layer over bullet", t_layer / t_raw, "x");
}

// Cost of a physics tick of a jointed plate of `blocks` blocks after it has landed: the median
// of chunks of ticks, steadier than one long run on a shared machine. The plate is kept awake,
// as a machine in play is: a resting plate falls asleep about two seconds after it lands, the
// small ones a few ticks before the big ones, and a tick of a sleeping plate costs next to
// nothing, so a median over sleeping chunks would measure when each plate dozed off, not what
// a tick of it costs.
struct PlateTicks {
  double ms = 0;
  int asleep = 0;  // bodies that fell asleep in a measured tick all the same (should be none)
};

PlateTicks plate_tick(int blocks, int chunks) {
  LayerWorld w(scenarios::jointed_plate(blocks));
  std::vector<RigidBody*> bodies;
  for (const auto& o : w.scene.roots())
    if (auto* rb = o->get<RigidBody>()) bodies.push_back(rb);
  auto step = [&] {
    for (RigidBody* rb : bodies) rb->wake_up();
    w.step();
  };
  for (int i = 0; i < 20; ++i) step();
  PlateTicks r;
  std::vector<double> ms;
  for (int c = 0; c < chunks; ++c) {
    const double t = cpu_seconds();
    for (int i = 0; i < 10; ++i) step();
    ms.push_back((cpu_seconds() - t) * 100);
    for (RigidBody* rb : bodies) r.asleep = std::max(r.asleep, rb->is_sleeping() ? 1 : 0);
  }
  r.ms = bench::median(ms);
  return r;
}

// The same plate directly on Bullet, kept awake the same way.
PlateTicks raw_plate_tick(int blocks, int chunks) {
  bench::RawWorld w(scenarios::jointed_plate(blocks));
  auto step = [&] {
    w.wake_all();
    w.step(kStep);
  };
  for (int i = 0; i < 20; ++i) step();
  PlateTicks r;
  std::vector<double> ms;
  for (int c = 0; c < chunks; ++c) {
    const double t = cpu_seconds();
    for (int i = 0; i < 10; ++i) step();
    ms.push_back((cpu_seconds() - t) * 100);
    r.asleep = std::max(r.asleep, blocks - w.awake());
  }
  r.ms = bench::median(ms);
  return r;
}

// The least-squares slope of log cost over log blocks.
double slope(const int* sizes, const double* ms, int n) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    const double x = std::log(double(sizes[i])), y = std::log(ms[i]);
    sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

void plate_growth() {
  const int sizes[] = {200, 400, 700, 1000};
  double ms[4], raw[4];
  int asleep = 0;
  for (int i = 0; i < 4; ++i) {
    const PlateTicks layer = plate_tick(sizes[i], 15), bullet = raw_plate_tick(sizes[i], 15);
    ms[i] = layer.ms;
    raw[i] = bullet.ms;
    asleep = std::max({asleep, layer.asleep, bullet.asleep});
    figure("jointed plate " + std::to_string(sizes[i]) + " blocks", ms[i], "ms");
    figure("jointed plate bullet " + std::to_string(sizes[i]) + " blocks", raw[i], "ms");
  }
  figure("jointed plate slope 200 to 1000", slope(sizes, ms, 4), "");
  figure("jointed plate bullet slope 200 to 1000", slope(sizes, raw, 4), "");
  if (asleep) std::printf("# some plate bodies fell asleep in measured ticks: the slope is not fair\n");
}

// A machine of 200 blocks on a body, standing on hilly terrain, and casts around it.
void casts() {
  Scene scene;
  PhysicsWorld physics(scene);
  const int n = 64;
  const float cell = 2;
  auto height = [](float x, float z) { return 1.5f * std::sin(x * 0.15f) * std::cos(z * 0.11f); };
  {
    MeshData m;
    const float half = n * cell * 0.5f;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) {
        const float px = x * cell - half, pz = z * cell - half;
        m.vertices.push_back({px, height(px, pz), pz});
      }
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        const int a = z * (n + 1) + x;
        m.triangles.insert(m.triangles.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
      }
    SceneObject* terrain = scene.create("terrain");
    terrain->add<MeshCollider>()->set_mesh(std::make_shared<MeshData>(std::move(m)));
  }
  SceneObject* root = scene.create("root");
  root->set_position({0, 4, 0});
  for (int i = 0; i < 200; ++i) {
    SceneObject* b = scene.create("block", root);
    b->set_local_position({float(i % 10) - 4.5f, float(i / 50), float((i / 10) % 5) - 2});
    b->add<BoxCollider>();
    if (i % 3 == 0) {  // anchors, as the editor leaves them
      SceneObject* a = scene.create(std::string(part::Anchor), b);
      a->set_local_position({0, 0.5f, 0});
      auto* s = a->add<BoxCollider>();
      s->size = Vec3(0.2f);
      s->is_trigger = true;
    }
  }
  root->add<RigidBody>()->mass = 50;
  scene.run_frames(100, kStep);  // the machine settles on the ground

  uint32_t s = 12345;
  auto next = [&] {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) * (1.0f / 16777216.0f);
  };
  const int count = 1000;
  std::vector<Vec3> from(count), dir(count);
  for (int i = 0; i < count; ++i) {
    from[i] = {next() * 30 - 15, 12 + next() * 4, next() * 30 - 15};
    dir[i] = glm::normalize(Vec3(next() - 0.5f, -2, next() - 0.5f));
  }
  RaycastHit hit;
  physics.raycast(from[0], dir[0], 50, kAllLayers, &hit);  // the first query of a tick syncs poses
  int hits = 0;
  double t = cpu_seconds();
  for (int i = 0; i < count; ++i) hits += physics.raycast(from[i], dir[i], 50, kAllLayers, &hit) ? 1 : 0;
  figure("ray cast", (cpu_seconds() - t) * 1e6 / count, "us");
  t = cpu_seconds();
  for (int i = 0; i < count; ++i) hits += physics.sphere_cast(from[i], 0.5f, dir[i], 50, kAllLayers, &hit) ? 1 : 0;
  figure("sphere cast", (cpu_seconds() - t) * 1e6 / count, "us");
  size_t found = 0;
  t = cpu_seconds();
  for (int i = 0; i < count; ++i) found += physics.overlap_sphere(from[i] + dir[i] * 10.0f, 2).size();
  figure("overlap sphere", (cpu_seconds() - t) * 1e6 / count, "us");
  std::printf("# casts: %d hits, %zu colliders found\n", hits, found);
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  side_by_side("box stack", scenarios::box_stack(), ticks);
  side_by_side("jointed field", scenarios::jointed_field(), ticks);
  plate_growth();
  casts();
  return 0;
}
