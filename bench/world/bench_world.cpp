// The living world in the whole game, headless, on the shipped content.
//  1. Building the navigation mesh of the shipped world, as the scene does when it loads (wall
//     milliseconds, the tiles built on 4 threads; goal under 300 ms), and the same on one thread.
//  2. 50 goblins and 40 chickens of the shipped templates walking the mesh while the default car
//     drives a wide circle through them: milliseconds per frame of the crowd's update (goal under
//     0.5 ms) and CPU milliseconds of the whole game tick, one physics tick a frame (goal under
//     4 ms). Run it on one core (taskset -c N).
//   bench_world [--builds N] [--ticks N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "editor/constructor.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation_agent.h"
#include "world/ai.h"
#include "world/messages.h"
#include "platform/navigation/navigation_surface.h"
#include "platform/navigation/navigation_world.h"
#include "scenarios/game_scenes.h"

using namespace gy;
using bench::figure;
using bench::median;

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_world: %s\n", why.c_str());
  std::exit(1);
}

void mesh_build(int builds) {
  scenarios::HeadlessGame g("bench-world-mesh");
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  NavigationWorld& nav = g.game().navigation();
  auto* surface = g.scene().find_component<NavigationSurface>();
  if (!surface) fail("the shipped world has no navigation surface");
  for (int threads : {4, 1}) {
    NavMeshSettings s = surface->settings;
    s.threads = threads;
    std::vector<double> ms;
    for (int i = 0; i < builds; ++i) {
      if (!nav.build(s)) fail("the navigation mesh did not build");
      ms.push_back(nav.build_stats().milliseconds);
    }
    const auto& st = nav.build_stats();
    std::printf("# %d triangles, %d tiles, %d polygons, %d islands\n", st.triangles, st.tiles, st.polygons, st.islands);
    figure("navigation mesh build " + std::to_string(threads) + " threads", median(ms), "ms");
  }
}

void crowd(int ticks) {
  GameOptions o;
  o.frame_time = 0.02f;  // one physics tick a frame
  scenarios::HeadlessGame g("bench-world-crowd", o);
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  g.game().frames(70);
  if (!g.press_play()) fail(g.error());
  g.game().frames(50);
  Scene& scene = g.scene();
  NavigationWorld& nav = g.game().navigation();
  const char* kinds[] = {"goblin", "spear_goblin", "archer_goblin"};
  // On the meadow and the slopes round it, where the car drives its circle.
  auto ring = [](int i, int n, float r0, float r1) {
    const float a = 6.2831853f * i / n;
    const float r = r0 + (r1 - r0) * ((i * 7) % n) / float(n);
    return Vec3(r * std::cos(a), 0, r * std::sin(a));
  };
  int goblins = 0, chickens = 0;
  for (int i = 0; i < 50; ++i) {
    Vec3 p = ring(i, 50, 10, 45), on;
    if (!nav.nearest_point(p + Vec3(0, 5, 0), &on, 3, 20)) continue;
    if (SceneObject* t = scene.template_named(kinds[i % 3])) goblins += scene.spawn(*t, on, Quat(1, 0, 0, 0)) ? 1 : 0;
  }
  std::vector<SceneObject*> points;
  for (int i = 0; i < 8; ++i) {
    SceneObject* p = scene.create("flock_point");
    Vec3 on;
    if (nav.nearest_point(ring(i, 8, 20, 40) + Vec3(0, 5, 0), &on, 3, 20)) p->set_position(on);
    points.push_back(p);
  }
  ArgList list;
  for (SceneObject* p : points) list.emplace_back(p);
  for (int i = 0; i < 40; ++i) {
    Vec3 p = ring(i, 40, 15, 50), on;
    if (!nav.nearest_point(p + Vec3(0, 5, 0), &on, 3, 20)) continue;
    if (SceneObject* t = scene.template_named("chicken")) {
      SceneObject* c = scene.spawn(*t, on, Quat(1, 0, 0, 0));
      if (!c) continue;
      c->send(msg::FlockPoints, Arg(list));
      ++chickens;
    }
  }
  g.editor().Rool(true);
  g.editor().TurnLeft(true);  // a wide circle through them
  g.game().frames(100);
  std::vector<double> crowd_ms, tick_ms;
  int walking = 0;
  for (int i = 0; i < ticks; ++i) {
    const double t = bench::cpu_seconds();
    g.game().frame();
    tick_ms.push_back((bench::cpu_seconds() - t) * 1000);
    crowd_ms.push_back(nav.last_crowd_milliseconds());
  }
  for (const auto& r : scene.roots())
    if (auto* a = r->get<NavigationAgent>(); a && glm::length(a->velocity()) > 0.3f) ++walking;
  int hunting = 0;
  for (const auto& r : scene.roots())
    if (auto* a = r->get<ai>(); a && a->state != "waiting") ++hunting;
  std::printf("# %d goblins and %d chickens spawned, %d agents on the mesh, %d walking and %d goblins awake at the end\n",
              goblins, chickens, nav.agent_count(), walking, hunting);
  figure("crowd update 50 goblins 40 chickens", median(crowd_ms), "ms");
  figure("crowd update p95", bench::percentile(crowd_ms, 0.95), "ms");
  figure("world tick with the car driving through them", median(tick_ms), "ms");
  figure("world tick p95", bench::percentile(tick_ms, 0.95), "ms");
}

}  // namespace

int main(int argc, char** argv) {
  int builds = 5, ticks = 500;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--builds" && i + 1 < argc) builds = std::atoi(argv[++i]);
    else if (a == "--ticks" && i + 1 < argc) ticks = std::atoi(argv[++i]);
  }
  mesh_build(builds);
  crowd(ticks);
  return 0;
}
