// CPU cost of building a frame. By default the real editor scene of the game (its world, its
// interface, the machine with every anchor) with a machine of 500 boxes the editor built, drawn
// headless: milliseconds of render()'s build (camera, poses, culling, lights, sorting) per frame.
// With --demo the sample scene (green world, sun with shadows, a machine of --blocks turning in
// place) is drawn with the GL backend when a display is available, adding GL submission, and
// heap allocations made while building.
//   bench_render [--frames N] [--blocks N] [--demo] [--null] [--size WxH] [--msaa N]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "platform/core/scene.h"
#include "platform/render/demo_scene.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "scenarios/game_scenes.h"

namespace {
std::atomic<long long> g_allocations{0};
}

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Figures {
  double mean = 0, p50 = 0, p95 = 0, max = 0;
};

Figures figures(std::vector<double> v) {
  Figures f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  for (double x : v) f.mean += x;
  f.mean /= static_cast<double>(v.size());
  f.p50 = v[v.size() / 2];
  f.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
  f.max = v.back();
  return f;
}

}  // namespace

// The game's own editor scene with a machine of `blocks` boxes.
int real_editor(int frames, int blocks) {
  gy::scenarios::HeadlessGame g("bench-render");
  if (!g.error().empty() || !g.start_editor()) {
    std::fprintf(stderr, "bench_render: %s\n", g.error().c_str());
    return 1;
  }
  g.clear_stage();
  const int made = gy::scenarios::build_boxes(g, blocks);
  g.game().frames(20);
  std::vector<double> build;
  for (int n = 0; n < frames; ++n) {
    g.game().frame();
    build.push_back(g.game().renderer().stats().build_ms);
  }
  const gy::FrameStats& s = g.game().renderer().stats();
  std::printf("# the editor scene with %d blocks: %d meshes drawn or casting, %d visible, %d shadow casters\n", made,
              s.items, s.visible, s.shadow_casters);
  const std::string n = " " + std::to_string(made) + " blocks";
  gy::bench::figure("editor build" + n, gy::bench::median(build), "ms");
  gy::bench::figure("editor build p95" + n, gy::bench::percentile(build, 0.95), "ms");
  gy::bench::figure("editor meshes" + n, s.items, "meshes");
  return 0;
}

int main(int argc, char** argv) {
  int frames = 300, blocks = 200, width = 1280, height = 720, msaa = 4;
  bool force_null = false, demo = false, blocks_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc)
      frames = std::atoi(argv[++i]);
    else if (a == "--blocks" && i + 1 < argc)
      blocks = std::atoi(argv[++i]), blocks_given = true;
    else if (a == "--demo")
      demo = true;
    else if (a == "--null")
      force_null = true;
    else if (a == "--size" && i + 1 < argc)
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    else if (a == "--msaa" && i + 1 < argc)
      msaa = std::atoi(argv[++i]);
  }

  if (!demo) return real_editor(frames, blocks_given ? blocks : 500);

  std::unique_ptr<gy::Window> window;
  if (!force_null) {
    gy::WindowOptions o;
    o.vsync = false;
    o.width = width;
    o.height = height;
    std::string err;
    window = gy::Window::open(o, &err);
    if (!window) std::printf("no window (%s): null backend\n", err.c_str());
  }
  gy::Scene scene;
  gy::Renderer renderer(scene, window.get(), {width, height, msaa});
  const auto world = gy::samples::build_world(scene);
  gy::SceneObject* machine = gy::samples::build_machine(scene, blocks);
  gy::samples::add_effects(scene, gy::Vec3(6, 0.4f, -2));
  renderer.settings().sun = world.sun;
  renderer.settings().shadows = true;
  renderer.settings().shadow_quality = 1;

  std::printf("backend: %s%s, %dx%d, multisampling %d\n", renderer.headless() ? "null" : "OpenGL ",
              window ? (window->gl_version() + " on " + window->gl_renderer()).c_str() : "", renderer.width(),
              renderer.height(), msaa);
  std::vector<double> build, submit, total, build_only;
  long long allocs = 0;
  const int warmup = 20;
  for (int n = 0; n < warmup + frames; ++n) {
    if (window) window->poll_events();
    machine->set_rotation(gy::euler(0, n * 0.5f, 0));  // every block's world pose changes
    scene.frame(1.0f / 60);
    if (n < warmup) continue;
    const gy::FrameStats& s = renderer.stats();
    build.push_back(s.build_ms);
    submit.push_back(s.submit_ms);
    total.push_back(s.build_ms + s.submit_ms);
    // The same build again, counting heap allocations.
    const long long before = g_allocations.load();
    renderer.build_frame();
    allocs += g_allocations.load() - before;
    build_only.push_back(renderer.stats().build_ms);
  }
  const gy::FrameStats& s = renderer.stats();
  std::printf("# demo scene: %d blocks, %d meshes drawn or casting, %d visible, %d shadow casters, %d draw calls\n",
              blocks, s.items, s.visible, s.shadow_casters, s.draw_calls);
  auto line = [](const std::string& what, const Figures& f) {
    gy::bench::figure("demo " + what, f.p50, "ms");
    gy::bench::figure("demo " + what + " p95", f.p95, "ms");
  };
  line("build", figures(build));
  if (!renderer.headless()) {
    line("GL submission", figures(submit));
    line("render CPU", figures(total));
  }
  line("build again", figures(build_only));
  gy::bench::figure("demo heap allocations while building", static_cast<double>(allocs) / frames, "per frame");
  return 0;
}
