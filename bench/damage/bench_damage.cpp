// A machine breaking apart: 500 boxes built by the editor, in play on the meadow, every block
// knocked off in the same physics tick (as one impact does to every block in its reach). Figures
// are CPU milliseconds of this thread for that tick and for each of the ten after it; run it on
// one core (taskset -c N). The goal: no tick over 8 ms.
//   bench_damage [blocks] [runs]     (default 500 blocks, 5 runs; figures are medians over runs)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/obj_tupe.h"
#include "platform/core/scene.h"
#include "scenarios/game_scenes.h"

using namespace gy;
using bench::cpu_seconds;
using bench::figure;
using bench::median;

namespace {

constexpr int kAfter = 10;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_damage: %s\n", why.c_str());
  std::exit(1);
}

long minor_faults() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return r.ru_minflt;
}

// One run: the break-up tick's cost, then the ten after it [ms]; `faults` gets the page faults
// of the break-up tick (fresh memory touched for the first time, which a crash should not pay).
std::vector<double> run(int blocks, int index, double& faults) {
  GameOptions options;
  options.frame_time = 0.02f;  // one physics tick a frame, so a frame is a tick
  scenarios::HeadlessGame g("bench-damage-" + std::to_string(index), options);
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  g.clear_stage();
  if (scenarios::build_boxes(g, blocks) != blocks) fail("could not build the machine");
  if (!g.press_play()) fail(g.error());
  Game& game = g.game();
  game.frames(50);  // a second of play: it has settled on the ground
  // Every block, knocked off from a point under the machine's middle, as an impact there would.
  std::vector<SceneObject*> all;
  for (SceneObject* o : scene_index(g.root()))
    if (o->get<obj_tupe>()) all.push_back(o);
  if (static_cast<int>(all.size()) < blocks) fail("the machine has " + std::to_string(all.size()) + " blocks");
  const Vec3 point = g.root().position() - Vec3(0, 1, 0);
  std::vector<double> ticks;
  const long faults_before = minor_faults();
  double t = cpu_seconds();
  for (SceneObject* o : all) o->send(msg::KnockedOff, (o->position() - point) * 5.0f);
  game.frame();
  ticks.push_back((cpu_seconds() - t) * 1000);
  faults = double(minor_faults() - faults_before);
  for (int i = 0; i < kAfter; ++i) {
    t = cpu_seconds();
    game.frame();
    ticks.push_back((cpu_seconds() - t) * 1000);
  }
  return ticks;
}

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 500;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::vector<std::vector<double>> per_tick(kAfter + 1);
  std::vector<double> faults(size_t(std::max(runs, 0)));
  for (int r = 0; r < runs; ++r) {
    const std::vector<double> ticks = run(blocks, r, faults[size_t(r)]);
    for (size_t i = 0; i < ticks.size(); ++i) per_tick[i].push_back(ticks[i]);
  }
  const std::string n = " " + std::to_string(blocks) + " blocks";
  figure("break-up tick" + n, median(per_tick[0]), "ms");
  figure("break-up tick page faults" + n, median(faults), "faults");
  double worst_after = 0;
  for (int i = 1; i <= kAfter; ++i) {
    const double m = median(per_tick[i]);
    figure("tick " + std::to_string(i) + " after break-up" + n, m, "ms");
    worst_after = std::max(worst_after, m);
  }
  figure("worst tick after break-up" + n, worst_after, "ms");
  return 0;
}
