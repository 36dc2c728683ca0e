// Screening of a shared machine: a machine of 300 boxes built by the editor, saved, and played for
// 5 s in a child process of the game, as the shared list does before loading it. The figure is the
// wall time of the whole run (start of the game, loading, 5 s of play, the report).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "editor/screening.h"
#include "scenarios/game_scenes.h"

using namespace gy;

int main() {
  constexpr int kBlocks = 300;
  scenarios::HeadlessGame g("bench-screen");
  if (!g.start_editor()) {
    std::fprintf(stderr, "%s\n", g.error().c_str());
    return 1;
  }
  g.clear_stage();
  if (scenarios::build_boxes(g, kBlocks) != kBlocks || !g.save("screen300")) {
    std::fprintf(stderr, "could not build the machine\n");
    return 1;
  }
  const auto file = g.data() / "saves1" / "screen300.rgm";
  std::vector<double> runs;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const ScreenVerdict v = screen_machine(GEARYARD_GAME_EXE, file);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!v.ok) std::fprintf(stderr, "refused: %s\n", v.reason.c_str());
    // A run that played only part of the machine measured the wrong thing.
    if (v.ok && v.blocks < kBlocks) {
      std::fprintf(stderr, "only %d of %d blocks were played\n", v.blocks, kBlocks);
      return 1;
    }
  }
  std::sort(runs.begin(), runs.end());
  bench::figure("screening 300 blocks 5 s of play", runs[1], "s");
  return 0;
}
