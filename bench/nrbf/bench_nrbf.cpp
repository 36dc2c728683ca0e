// Machine files the game made itself: the editor builds machines of 100, 500 and 1,000 boxes and
// saves them through its own writer; each save is then read (and written) in a loop, in memory
// and through files. Figures are medians of rounds, in MB per second of file.
//   bench_nrbf [seconds per measurement, default 1]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"
#include "scenarios/game_scenes.h"

using namespace gy;
using namespace gy::nrbf;
using bench::cpu_seconds;
using bench::figure;

namespace {

// Rounds of `run` for about `seconds`, timed in batches; the median batch's MB/s.
template <class F>
double mb_per_second(double seconds, std::size_t bytes, F&& run) {
  std::vector<double> rates;
  const double end = cpu_seconds() + seconds;
  while (cpu_seconds() < end || rates.size() < 5) {
    const int batch = 20;
    const double t = cpu_seconds();
    for (int i = 0; i < batch; ++i) run();
    const double dt = cpu_seconds() - t;
    rates.push_back(double(bytes) * batch / dt / 1e6);
  }
  return bench::median(rates);
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_nrbf: %s\n", why.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  scenarios::HeadlessGame g("bench-nrbf");
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  g.clear_stage();
  int built = 0;
  std::size_t sink = 0;
  for (int blocks : {100, 500, 1000}) {
    built += scenarios::build_boxes(g, blocks - built);
    const std::string name = "bench" + std::to_string(blocks);
    if (!g.save(name)) fail(g.error());
    const auto path = g.data() / "saves1" / (name + ".rgm");
    auto bytes = read_file(path);
    if (!bytes) fail(bytes.message());
    const std::vector<std::uint8_t> file = std::move(*bytes);
    auto first = read_machine(std::span<const std::uint8_t>(file));
    if (!first) fail(first.message());
    const machine m = std::move(*first);
    const std::string n = " " + std::to_string(blocks) + " blocks";
    std::printf("# %d blocks: %d objects, %zu bytes\n", blocks, m.obj_count, file.size());
    figure("save size" + n, double(file.size()) / 1024, "KiB");
    figure("read" + n, mb_per_second(seconds, file.size(), [&] {
             auto r = read_machine(std::span<const std::uint8_t>(file));
             if (!r) fail(r.message());
             sink += static_cast<std::size_t>(r->obj_count);
           }), "MB/s");
    figure("write" + n, mb_per_second(seconds, file.size(), [&] { sink += write_machine(m).size(); }), "MB/s");
    figure("file read" + n, mb_per_second(seconds, file.size(), [&] {
             auto r = read_machine_file(path);
             if (!r) fail(r.message());
             sink += static_cast<std::size_t>(r->obj_count);
           }), "MB/s");
  }
  return sink == 0 ? 1 : 0;
}
