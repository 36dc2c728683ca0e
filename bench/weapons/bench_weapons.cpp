// Ten guns firing as fast as they are set to for 30 s of play on the meadow, held by their
// buttons: five level at a wall of enemies 40 units off (every hit throws its sparks, with their
// sound), five tilted up into the open, whose shots fly their whole life. Figures are CPU
// milliseconds of this thread per game tick (one physics tick a frame), with the shots in flight,
// and the memory once every shot and effect is gone, after each of three rounds: it must not
// grow from round to round. Run it on one core (taskset -c N). The goal: under 2 ms a tick with
// 300 shots in flight.
//   bench_weapons [reload seconds]   (default 0.04: a shot every third tick, about 300 in flight;
//                                     0: a shot every other tick, the fastest)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "editor/constructor.h"
#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "scenarios/game_scenes.h"
#include "weapons/gun.h"
#include "weapons/ice_bullet.h"
#include "weapons/weapon_stats.h"

using namespace gy;
using bench::cpu_seconds;
using bench::figure;
using bench::median;
using bench::percentile;

namespace {

constexpr int kGuns = 10;
constexpr float kTick = 0.02f;
constexpr float kFiring = 30;  // seconds of fire a round
constexpr int kRounds = 3;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_weapons: %s\n", why.c_str());
  std::exit(1);
}

// Resident memory of the process [MiB].
double rss_mib() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int in_flight(Scene& scene) {
  int n = 0;
  for (const auto& r : scene.roots())
    if (auto* b = r->get<ice_bullet>(); b && b->col && !b->wait_cunch) ++n;
  return n;
}

int objects(Scene& scene) {
  int n = 0;
  for (const auto& r : scene.roots()) n += static_cast<int>(scene_index(*r).size());
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const float reload = argc > 1 ? static_cast<float>(std::atof(argv[1])) : 0.04f;
  GameOptions options;
  options.frame_time = kTick;  // one physics tick a frame, so a frame is a tick
  scenarios::HeadlessGame g("bench-weapons", options);
  if (!g.error().empty() || !g.start_editor()) fail(g.error());
  if (!g.press_play()) fail(g.error());
  Game& game = g.game();
  Scene& scene = g.scene();
  SceneObject* templ = nullptr;
  for (auto& t : g.editor().objs)
    if (t && t->name == "gun") templ = t.get();
  if (!templ) fail("no gun in the catalogue");

  // The wall of enemies, on the meadow behind the start, and the row of guns before it.
  const Vec3 row{-10, 1.5f, -15};
  SceneObject* wall = scene.create("enemies");
  for (int i = 0; i < kGuns / 2; ++i) {
    SceneObject* e = scene.create("enemy", wall);
    e->tag = tag::Enemy;
    e->set_position(row + Vec3(float(4 * i), 0, -40));
    e->add<BoxCollider>()->size = Vec3(2, 3, 0.5f);
  }
  std::vector<gun*> guns;
  for (int i = 0; i < kGuns; ++i) {
    const bool level = i % 2 == 0;
    const Vec3 at = row + Vec3(float(2 * i), 0, 0);
    SceneObject* o = scene.spawn(*templ, at, euler(level ? 0.0f : -10.0f, 180, 0));
    gun* gn = o->get<gun>();
    if (!gn) fail("the gun block has no gun");
    gn->range = reload;
    guns.push_back(gn);
  }
  game.frames(50);
  const int objects_before = objects(scene);
  // The rest of the game's tick (the world, the machine, the editor), with the guns silent.
  std::vector<double> idle;
  for (int f = 0; f < 250; ++f) {
    const double t = cpu_seconds();
    game.frame();
    idle.push_back((cpu_seconds() - t) * 1000);
  }

  std::vector<double> ticks, flying;
  std::vector<double> rss;
  int peak = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (gun* gn : guns) {
      gn->object()->send(msg::CustomControl, true);
      gn->object()->send(msg::CustomDrive, 1);
    }
    for (int f = 0; f < static_cast<int>(kFiring / kTick); ++f) {
      const double t = cpu_seconds();
      game.frame();
      const double ms = (cpu_seconds() - t) * 1000;
      // The first seconds fill the air; the figures are of the steady fire after them.
      if (f * kTick < 5) continue;
      ticks.push_back(ms);
      const int n = in_flight(scene);
      flying.push_back(n);
      peak = std::max(peak, n);
    }
    for (gun* gn : guns) gn->object()->send(msg::CustomDrive, 0);
    game.frames(static_cast<int>(6 / kTick));  // every shot, spark and sound has ended
    rss.push_back(rss_mib());
    if (in_flight(scene) != 0) fail("shots are still flying after the fire stopped");
  }
  long long shots = 0;
  for (gun* gn : guns) shots += gn->shots_fired;

  figure("reload", reload, "s");
  figure("shots fired", double(shots), "shots");
  const weapon_stats* tally = scene.find_component<weapon_stats>();
  figure("hits (each threw sparks)", tally ? double(tally->hits) : 0, "hits");
  figure("shots in flight (median)", median(flying), "shots");
  figure("shots in flight (peak)", peak, "shots");
  figure("tick with the guns silent (median)", median(idle), "ms");
  figure("tick with ten guns firing (median)", median(ticks), "ms");
  figure("tick with ten guns firing (95th percentile)", percentile(ticks, 0.95), "ms");
  figure("tick with ten guns firing (worst)", percentile(ticks, 1.0), "ms");
  for (int r = 0; r < kRounds; ++r) figure("memory after round " + std::to_string(r + 1), rss[r], "MiB");
  figure("memory growth from round 2 to 3", rss[2] - rss[1], "MiB");
  figure("objects left over after the fire", objects(scene) - objects_before, "objects");
  return 0;
}
