// The shared scenes in the game's own window (headless when there is no display): the default car
// on the hills, a machine of boxes, the raft on the lake, the hull boat at its shore or the armed
// car at the shooting range, in the
// editor, or playing (with --go holding the forward control from the start).
//   scenario_demo [car|boat|hull_boat|boxes N|armed|camp NAME|castle|lake_bed|village] [--near D] [--settle S]
//                 [--play] [--go] [--fire] [--orbit] [--deaths] [--frames N] [--screenshot FILE.png]
// (--near D: the car that far from the camp, after --settle S seconds on the meadow; --orbit: the follow camera off; --deaths: 0.6 s before
// the end, the goblins about die each a different death.)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/constructor.h"
#include "machine/messages.h"
#include "machine/orbit_camera.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/services/services.h"
#include "scenarios/game_scenes.h"
#include "world/ai.h"
#include "world/messages.h"

int main(int argc, char** argv) {
  std::string scene = "car", shot, camp = "camp_east";
  int blocks = 500, frames = -1;
  bool play = false, go = false, fire = false, orbit = false, deaths = false;
  float camp_distance = 30, settle = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "car" || a == "boat" || a == "hull_boat" || a == "boxes" || a == "armed" || a == "castle" ||
        a == "lake_bed" || a == "village") {
      scene = a;
      if (a == "boxes" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) blocks = std::atoi(argv[++i]);
    } else if (a == "camp" && i + 1 < argc) {
      scene = a;
      camp = argv[++i];
    } else if (a == "--near" && i + 1 < argc) {
      camp_distance = static_cast<float>(std::atof(argv[++i]));
    } else if (a == "--settle" && i + 1 < argc) {
      settle = static_cast<float>(std::atof(argv[++i]));
    } else if (a == "--orbit") {
      orbit = true;
    } else if (a == "--deaths") {
      deaths = true;
    } else if (a == "--play") {
      play = true;
    } else if (a == "--fire") {
      play = fire = true;
    } else if (a == "--go") {
      play = go = true;
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (a == "--screenshot" && i + 1 < argc) {
      shot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: scenario_demo [car|boat|hull_boat|boxes N|armed|camp NAME|castle|lake_bed|village] [--near D] [--settle S] "
                   "[--play] [--go] [--fire] [--orbit] [--deaths] [--frames N] "
                   "[--screenshot FILE.png]\n");
      return 2;
    }
  }
  if (!shot.empty() && frames < 0) frames = 60;
  gy::scenarios::HeadlessGame g("demo", {}, true);
  bool ok = false;
  if (scene == "car") {
    ok = gy::scenarios::car_on_hills(g);
  } else if (scene == "boat") {
    ok = gy::scenarios::boat_on_lake(g);
  } else if (scene == "armed") {
    ok = gy::scenarios::armed_car_at_range(g);
  } else if (scene == "camp") {
    ok = gy::scenarios::car_at_camp(g, camp, camp_distance, settle);
  } else if (scene == "hull_boat") {
    ok = gy::scenarios::hull_boat_on_shore(g);
  } else if (scene == "castle") {
    ok = gy::scenarios::car_at_castle(g);
  } else if (scene == "village") {
    ok = gy::scenarios::car_facing(g, "world/decor/village_south/house_1", 16);
  } else if (scene == "lake_bed") {
    ok = gy::scenarios::car_on_lake_bed(g);
  } else if (g.start_editor()) {
    g.clear_stage();
    ok = gy::scenarios::build_boxes(g, blocks) == blocks;
  }
  // The follow camera off, as the settings panel's switch does before play: the view stays close.
  if (ok && orbit)
    if (gy::SceneObject* rig = g.scene().find_with_tag(gy::tag::CameraRig)) rig->send(gy::msg::FollowMachine, false);
  if (!ok || (play && !g.press_play())) {
    std::fprintf(stderr, "scenario_demo: %s\n", g.error().empty() ? "the scene could not be built" : g.error().c_str());
    return 1;
  }
  if (go) g.editor().Rool(true);  // as holding the Go button does
  if (fire) g.editor().TFire(true);  // as holding the Fire button does
  for (int n = 0; frames < 0 || n < frames; ++n) {
    if (g.game().services().quit_requested()) break;
    // Each way a goblin dies, one goblin each, 0.6 s before the picture.
    if (deaths && frames > 0 && n == frames - 36) {
      const std::string_view ways[] = {gy::msg::DeathLight, gy::msg::DeathInParts, gy::msg::DeathInHalves,
                                       gy::msg::LightningDeath, gy::msg::DeathFrozen, gy::msg::SetOnFire};
      size_t next = 0;
      std::vector<gy::SceneObject*> alive;
      for (const auto& r : g.scene().roots())
        if (auto* e = r->get<gy::ai>(); e && e->state != "dead") alive.push_back(r.get());
      for (gy::SceneObject* o : alive)
        if (next < std::size(ways)) o->send(ways[next++]);
    }
    g.game().frame();
  }
  if (scene == "lake_bed") {
    // The orbit camera keeps above the surface; for the view from below it is set down beside
    // the car, under water, looking at it.
    if (auto* rig = g.scene().find_component<gy::orbit_camera>()) rig->enabled = false;
    if (gy::SceneObject* cam = g.scene().find_with_tag(gy::tag::MainCamera)) {
      const gy::Vec3 car = g.root().position();
      const gy::Vec3 eye = car - g.root().forward() * 7.0f + gy::Vec3(2.5f, 1.2f, 0);
      cam->set_pose(eye, gy::look_rotation(glm::normalize(car + gy::Vec3(0, 1.5f, 0) - eye)));
    }
    g.game().frames(3);
  }
  std::string why;
  if (!shot.empty() && !g.game().screenshot(shot, &why)) {
    std::fprintf(stderr, "scenario_demo: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
