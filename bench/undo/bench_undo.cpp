// Undo and redo of one edit on a machine of boxes that the editor built: placing a block, removing
// a block, painting one, and removing everything. Each figure is the median CPU time of the undo
// (or redo) call itself; "frame after" is the whole frame that follows it (the removed blocks leave
// and the bindings settle there), beside a plain "editor frame" of the same machine. The history keeps operations, never the
// machine: "history per edit" is what one placement keeps.
//   bench_undo [--rounds N] [blocks...]     (default 1000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_util.h"
#include "editor/constructor.h"
#include "editor/cost_meter.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/painter.h"
#include "editor/undo.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "scenarios/game_scenes.h"

using namespace gy;
using bench::cpu_seconds;
using bench::figure;
using bench::median;

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_undo: %s\n", why.c_str());
  std::exit(1);
}

int g_rounds = 40;

double timed_ms(auto&& fn) {
  const double t = cpu_seconds();
  fn();
  return (cpu_seconds() - t) * 1000;
}

// Places a box through the editor, as the build button does, on the first anchor where it fits.
bool place_box(scenarios::HeadlessGame& g) {
  constructor& e = g.editor();
  SceneObject* cam = g.scene().find_with_tag(tag::MainCamera);
  cam->send(msg::SelectBlock, 0);
  std::vector<ObjRef> anchors;
  for (SceneObject* o : scene_index(g.root()))
    if (o->name == part::Anchor) anchors.emplace_back(o);
  // The outermost anchors first: the slab's edge is where boxes fit.
  for (auto it = anchors.rbegin(); it != anchors.rend(); ++it) {
    if (!*it) continue;
    e.show_preview_on(it->get());
    g.game().frames(8);
    if (!e.can_create) continue;
    cam->send(msg::Place);
    g.game().frames(2);
    return true;
  }
  return false;
}

void measure(scenarios::HeadlessGame& g, const std::string& what, const std::string& n) {
  undo_history& u = *g.editor().undo_part();
  std::vector<double> undo, redo, undo_frame, redo_frame, plain;
  for (int i = 0; i < g_rounds; ++i) {
    plain.push_back(timed_ms([&] { g.game().frame(); }));
    undo.push_back(timed_ms([&] { u.Undo(); }));
    undo_frame.push_back(timed_ms([&] { g.game().frame(); }));
    plain.push_back(timed_ms([&] { g.game().frame(); }));
    redo.push_back(timed_ms([&] { u.Redo(); }));
    redo_frame.push_back(timed_ms([&] { g.game().frame(); }));
  }
  figure("undo " + what + n, median(undo), "ms");
  figure("redo " + what + n, median(redo), "ms");
  figure("undo " + what + " frame after" + n, median(undo_frame), "ms");
  figure("redo " + what + " frame after" + n, median(redo_frame), "ms");
  figure("editor frame (" + what + ")" + n, median(plain), "ms");
}

void run(int blocks) {
  const std::string n = " " + std::to_string(blocks) + " blocks";
  scenarios::HeadlessGame g("bench-undo-" + std::to_string(blocks));
  if (!g.start_editor()) fail(g.error());
  g.clear_stage();
  if (scenarios::build_boxes(g, blocks) != blocks) fail("could not build " + std::to_string(blocks) + " boxes");
  g.game().frames(5);
  undo_history& u = *g.editor().undo_part();
  constructor& e = g.editor();
  SceneObject* cam = g.scene().find_with_tag(tag::MainCamera);

  // The meter's look at the machine, which it takes every few frames.
  if (auto* m = e.object()->get<cost_meter>()) {
    std::vector<double> v;
    for (int i = 0; i < 20; ++i) v.push_back(timed_ms([&] { m->refresh(); }));
    figure("cost meter refresh" + n, median(v), "ms");
  }

  // Placing.
  if (!place_box(g)) fail("no anchor took a box");
  if (u.undo_count() != 1) fail("placing was not recorded");
  measure(g, "place", n);

  // Painting a box in the middle of the machine.
  SceneObject* middle = nullptr;
  int seen = 0;
  for (SceneObject* o : scene_index(g.root()))
    if (o->get<menu_image>() && ++seen == blocks / 2) middle = o;
  cam->send(msg::OpenPainting);
  e.painter_part()->color_p = Color{0.2f, 0.4f, 0.9f, 1};
  e.painter_part()->paint_pick(middle);
  cam->send(msg::ClosePainting);
  g.game().frames(2);
  measure(g, "paint", n);

  // Removing a box in the middle.
  cam->send(msg::ToggleRemoval);
  e.temp_obj = middle;
  cam->send(msg::Place);
  cam->send(msg::ToggleRemoval);
  g.game().frames(2);
  measure(g, "remove", n);

  // Removing everything: the one edit that touches the whole machine.
  cam->send(msg::ToggleRemoval);
  cam->send(msg::AskRemoveAll);
  cam->send(msg::RemoveAll);
  cam->send(msg::ToggleRemoval);
  g.game().frames(2);
  const int saved = g_rounds;
  g_rounds = 5;
  measure(g, "remove all", n);
  g_rounds = saved;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      g_rounds = std::atoi(argv[++i]);
    else
      sizes.push_back(std::atoi(argv[i]));
  }
  if (sizes.empty()) sizes = {1000};
  for (int s : sizes) run(s);
}
