// Play in the whole game, headless, on the shipped content.
//  1. The game tick (frame logic and one physics step; the headless game draws nothing) while a
//     machine the editor built drives on the terrain: a slab of boxes with 8 wheels and, for 12
//     blocks in 100, hinges on top (60 in the machine of 500 blocks). CPU milliseconds of this
//     thread; run it on one core (taskset -c N). Goal: under 4 ms at 500 blocks, and no worse
//     than linear in blocks.
//  2. The headless game loop with the starting car driving: simulated seconds per wall-clock
//     second (goal: at least 20).
//   bench_play [--ticks N] [--seconds S] [blocks...]     (default 100 200 500 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "editor/constructor.h"
#include "platform/core/scene.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"

using namespace gy;
using bench::cpu_seconds;
using bench::figure;
using bench::median;

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_play: %s\n", why.c_str());
  std::exit(1);
}

// One frame is one physics tick.
GameOptions one_tick_frames() {
  GameOptions o;
  o.frame_time = 0.02f;
  return o;
}

void tick(int blocks, int ticks) {
  const std::string n = " " + std::to_string(blocks) + " blocks";
  scenarios::HeadlessGame g("bench-play-" + std::to_string(blocks), one_tick_frames());
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  g.clear_stage();
  g.game().frames(2);
  const int mechanisms = blocks * 12 / 100, wheels = 8;
  const int made = scenarios::build_driving_machine(g, blocks, mechanisms, wheels);
  if (made != blocks) fail("built " + std::to_string(made) + " of " + std::to_string(blocks) + " blocks");
  if (!g.press_play()) fail(g.error());
  g.game().frames(50);  // it lands on its wheels
  const Vec3 start = g.root().position();
  g.editor().Rool(true);
  g.game().frames(25);  // under way
  std::vector<double> ms;
  for (int i = 0; i < ticks; ++i) {
    const double t = cpu_seconds();
    g.game().frame();
    ms.push_back((cpu_seconds() - t) * 1000);
  }
  g.editor().Rool(false);
  const float driven = glm::length(g.root().position() - start);
  std::printf("# %d blocks (%d hinges, %d wheels), %zu objects below the root, drove %.1f units\n", blocks,
              mechanisms, wheels, scene_index(g.root()).size(), driven);
  figure("game tick" + n, median(ms), "ms");
  figure("game tick p95" + n, bench::percentile(ms, 0.95), "ms");
  figure("game tick per block" + n, median(ms) * 1000 / blocks, "us");
}

void loop_speed(double seconds) {
  scenarios::HeadlessGame g("bench-play-loop");
  if (!g.error().empty() || !scenarios::car_on_hills(g)) fail(g.error());
  if (!g.press_play()) fail(g.error());
  g.game().frames(60);
  g.editor().Rool(true);
  g.editor().TurnLeft(true);  // a wide circle keeps it on the meadow and the hills
  const double game_start = g.scene().time();
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  int frames = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count() < seconds) {
    g.game().frame();
    ++frames;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = cpu_seconds() - cpu_start;
  const double simulated = g.scene().time() - game_start;
  std::printf("# the starting car driving: %d frames, %.1f game seconds\n", frames, simulated);
  figure("headless loop speed", simulated / wall, "x");
  figure("headless loop speed on cpu time", simulated / cpu, "x");
  figure("headless frame", cpu * 1000 / frames, "ms");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int ticks = 300;
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--ticks" && i + 1 < argc)
      ticks = std::max(1, std::atoi(argv[++i]));
    else if (a == "--seconds" && i + 1 < argc)
      seconds = std::max(0.1, std::atof(argv[++i]));
    else if (std::atoi(argv[i]) > 0)
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {100, 200, 500, 1000};
  for (int b : sizes) tick(b, ticks);
  loop_speed(seconds);
  std::printf("# goals: game tick under 4 ms at 500 blocks; headless loop at least 20x\n");
  return 0;
}
