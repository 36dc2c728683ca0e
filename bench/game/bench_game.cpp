// The whole game, headless, on the shipped content, with machines of boxes that the editor
// built and saved itself: for each size, the editor frame, loading the saved machine back (one
// block a frame, as a player watches it), the frame Play is pressed in, and the play frame.
// Figures are CPU milliseconds of this thread; run it on one core (taskset -c N).
//   bench_game [--no-load] [--editor-frames N] [--play-frames N] [--load-runs N, default 3]
//   [blocks...]     (default 100 500 1000 5000)
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "editor/constructor.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"
#include "editor/editor_state.h"

using namespace gy;
using bench::cpu_seconds;
using bench::figure;
using bench::median;

namespace {

double frame_ms(Game& game) {
  const double t = cpu_seconds();
  game.frame();
  return (cpu_seconds() - t) * 1000;
}

std::vector<double> frames_ms(Game& game, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(frame_ms(game));
  return v;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_game: %s\n", why.c_str());
  std::exit(1);
}

int g_editor_frames = 120;
int g_play_frames = 180;
int g_load_runs = 3;

void run(int blocks, bool load) {
  const std::string n = " " + std::to_string(blocks) + " blocks";
  scenarios::HeadlessGame g("bench-game-" + std::to_string(blocks));
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  Game& game = g.game();
  g.clear_stage();
  const double empty = median(frames_ms(game, 60));
  const int made = scenarios::build_boxes(g, blocks);
  if (made != blocks) fail("built " + std::to_string(made) + " of " + std::to_string(blocks) + " blocks");
  if (!g.save("bench")) fail(g.error());
  std::printf("# %d blocks, %zu objects below the root\n", blocks, scene_index(g.root()).size());
  double editor = median(frames_ms(game, g_editor_frames));
  figure("editor frame" + n, editor, "ms");

  if (load) {
    // Loading is timed several times and each figure is the median of the runs: one run's
    // extra cost is a small difference of two large sums, and a busy host swings it either way.
    std::vector<double> totals, frames, extras, editors;
    for (int run = 0; run < g_load_runs; ++run) {
      g.clear_stage();
      game.scene().find_with_tag(tag::MainCamera)->send(msg::Load, std::string("bench"));
      std::vector<double> during;
      std::vector<int> at;
      // One block a frame; the count is only looked at once they should all be there.
      for (int i = 0; i < 20 * blocks + 1000; ++i) {
        if (i >= blocks && g.editor().state == editor_state::Building && g.block_count() >= blocks) break;
        at.push_back(std::min(i, blocks));
        during.push_back(frame_ms(game));
      }
      if (g.block_count() != blocks) fail("loaded " + std::to_string(g.block_count()) + " blocks");
      editor = median(frames_ms(game, 120));
      // What loading adds to ordinary editor frames of the machine as it stands in each frame.
      double total = 0, extra = 0;
      for (size_t i = 0; i < during.size(); ++i) {
        total += during[i];
        extra += during[i] - (empty + (editor - empty) * at[i] / blocks);
      }
      std::printf("# load run %d%s: %.3f ms, extra %.3f ms\n", run + 1, n.c_str(), total, extra);
      totals.push_back(total);
      frames.push_back(double(during.size()));
      extras.push_back(extra);
      editors.push_back(editor);
    }
    figure("load" + n, median(totals), "ms");
    figure("load frames" + n, median(frames), "frames");
    figure("load extra" + n, median(extras), "ms");
    figure("load extra per block" + n, median(extras) / blocks, "ms");
    figure("editor frame loaded" + n, median(editors), "ms");
  }

  double t = cpu_seconds();
  if (!g.press_play()) fail(g.error());
  const double press = (cpu_seconds() - t) * 1000;
  const double first = frame_ms(game);
  const double second = frame_ms(game);
  figure("play press" + n, press + first, "ms");
  figure("play press handler" + n, press, "ms");
  figure("play press second frame" + n, second, "ms");
  frames_ms(game, std::min(60, g_play_frames));  // the machine settles
  // A machine that drives never sleeps: its body is kept awake, so every tick simulates it.
  RigidBody* body = g.root().get<RigidBody>();
  std::vector<double> play;
  for (int i = 0; i < g_play_frames; ++i) {
    if (body) body->wake_up();
    play.push_back(frame_ms(game));
  }
  figure("play frame" + n, median(play), "ms");
  figure("play frame p95" + n, bench::percentile(play, 0.95), "ms");
  figure("play press over play frame" + n, press + first - median(play), "ms");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool load = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-load")
      load = false;
    else if (a == "--play-frames" && i + 1 < argc)
      g_play_frames = std::max(1, std::atoi(argv[++i]));
    else if (a == "--load-runs" && i + 1 < argc)
      g_load_runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--editor-frames" && i + 1 < argc)
      g_editor_frames = std::max(1, std::atoi(argv[++i]));
    else if (std::atoi(argv[i]) > 0)
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {100, 500, 1000, 5000};
  for (int b : sizes) run(b, load);
  std::printf("# goal beyond the genre: a 5000-block machine plays in under 8 ms a frame\n");
  return 0;
}
