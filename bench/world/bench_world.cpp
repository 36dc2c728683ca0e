// The living world in the whole game, headless, on the shipped content.
//  1. Building the navigation mesh of the shipped world, as the scene does when it loads (wall
//     milliseconds, the tiles built on 4 threads; goal under 300 ms), and the same on one thread.
//   bench_world [--builds N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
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

}  // namespace

int main(int argc, char** argv) {
  int builds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--builds" && i + 1 < argc) builds = std::atoi(argv[++i]);
  }
  mesh_build(builds);
  return 0;
}
