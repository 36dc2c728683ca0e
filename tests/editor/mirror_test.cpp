// Mirror building and the physics-cost meter in the real game on the shipped content: a car built
// one side at a time with the mirror on gets its other side too and drives straight; a taken or
// missing mirror spot refuses only the image, with a notice; the meter reads the machine's weight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "editor/cost_meter.h"
#include "editor/mirror.h"
#include "editor/painter.h"
#include "editor/ui_bridge.h"
#include "editor/undo.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "scenarios/game_scenes.h"
#include "editor/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"

using namespace gy;

namespace {

struct MirrorRun {
  scenarios::HeadlessGame g;
  constructor& e;
  SceneObject* cam;

  explicit MirrorRun(const std::string& name, bool window = false)
      : g("mirror-" + name, {}, window), e(g.editor()), cam(nullptr) {
    EXPECT_TRUE(g.start_editor()) << g.error();
    cam = g.scene().find_with_tag(tag::MainCamera);
    // Every block is the player's to use here.
    for (auto& t : e.objs)
      if (auto* mi = t ? t->get<menu_image>() : nullptr) mi->bayed = true;
    cam->send(msg::Destroy);
    cam->send(msg::AskRemoveAll);
    cam->send(msg::RemoveAll);
    cam->send(msg::Destroy);
    g.game().frames(3);
  }

  Vec3 local(const SceneObject* o) { return g.root().inverse_transform_point(o->position()); }

  // The anchor at a point of the root's frame (where a block placed on it stands).
  SceneObject* anchor_at(Vec3 p) {
    for (SceneObject* o : scene_index(g.root()))
      if (o->name == "joint" && glm::length(local(o) - p) < 0.05f) return o;
    return nullptr;
  }
  std::vector<SceneObject*> blocks_at(Vec3 p) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : scene_index(g.root()))
      if (o->get<menu_image>() && !o->removal_pending() && glm::length(local(o) - p) < 0.05f) out.push_back(o);
    return out;
  }
  int blocks() {
    int n = 0;
    for (SceneObject* o : scene_index(g.root())) n += o->get<menu_image>() && !o->removal_pending();
    return n;
  }

  // Selects the block, shows its preview on the anchor at `p` and presses Build when it fits.
  bool place(const std::string& name, Vec3 p) {
    for (size_t i = 0; i < e.objs.size(); ++i)
      if (e.objs[i] && e.objs[i]->name == name) cam->send(msg::SelectBlock, static_cast<int>(i));
    SceneObject* a = anchor_at(p);
    if (!a) return false;
    e.show_preview_on(a);
    g.game().frames(10);
    if (!e.can_create) return false;
    cam->send(msg::Place);
    g.game().frames(2);
    return true;
  }

  bool notice_shown() {
    SceneObject* n = e.mirror_part()->notice.get();
    return n && n->active_self();
  }
  nlohmann::json report() { return nlohmann::json::parse(state_report(g.game()))["machine"]; }
};

}  // namespace

// A car built on its right side only: the left side follows, the block on the centre plane comes
// once, one undo takes back a block and its image together, and the car drives straight.
// With GEARYARD_MIRROR_SHOT=FILE.png and a display it runs in a window and leaves a picture of the
// built car with a preview and its twin.
TEST(Mirror, ARightSideBuildsTheLeftAndTheCarDrivesStraight) {
  const char* shot = std::getenv("GEARYARD_MIRROR_SHOT");
  MirrorRun run("car", shot && std::getenv("DISPLAY"));
  run.cam->send(msg::MirrorOnOff);
  ASSERT_TRUE(run.e.mirror_part()->mirror_on);

  ASSERT_TRUE(run.place("box", {1, 0, 0}));
  ASSERT_EQ(run.blocks_at({-1, 0, 0}).size(), 1u) << "the image on the left";
  ASSERT_TRUE(run.place("box", {1, 0, 1}));
  ASSERT_TRUE(run.place("box", {1, 0, -1}));
  ASSERT_TRUE(run.place("rul_wheel", {2, 0, 1}));
  ASSERT_TRUE(run.place("wheel", {2, 0, -1}));
  EXPECT_EQ(run.blocks(), 10);
  for (Vec3 p : {Vec3(-1, 0, 1), Vec3(-1, 0, -1), Vec3(-2, 0, 1), Vec3(-2, 0, -1)})
    EXPECT_EQ(run.blocks_at(p).size(), 1u) << "an image at " << p.x << " " << p.y << " " << p.z;
  // The images' rotations are the mirror images of the originals'.
  for (Vec3 p : {Vec3(2, 0, 1), Vec3(2, 0, -1)}) {
    SceneObject* right = run.blocks_at(p)[0];
    SceneObject* left = run.blocks_at(mirror_building::mirrored(p))[0];
    EXPECT_EQ(left->name, right->name);
    const Quat want = mirror_building::mirrored(glm::inverse(run.g.root().rotation()) * right->rotation());
    EXPECT_GT(std::abs(glm::dot(glm::inverse(run.g.root().rotation()) * left->rotation(), want)), 0.999f);
  }

  // On the plane: once.
  ASSERT_TRUE(run.place("box", {0, 0, 1}));
  EXPECT_EQ(run.blocks(), 11);
  EXPECT_FALSE(run.notice_shown());
  // One undo takes back the centre box, the next the rear wheel and its image at once.
  run.cam->send(msg::UndoEdit);
  run.g.game().frames(2);
  EXPECT_EQ(run.blocks(), 10);
  run.cam->send(msg::UndoEdit);
  run.g.game().frames(2);
  EXPECT_EQ(run.blocks(), 8) << "a block and its image are one edit";
  run.cam->send(msg::RedoEdit);
  run.g.game().frames(2);
  EXPECT_EQ(run.blocks(), 10);

  // Painting the right front box paints its image too.
  run.cam->send(msg::OpenPainting);
  run.e.painter_part()->color_p = Color{0.1f, 0.3f, 0.9f, 1};
  run.e.painter_part()->paint_pick(run.blocks_at({1, 0, 1})[0]);
  run.cam->send(msg::ClosePainting);
  auto colour = [&](Vec3 p) { return run.blocks_at(p)[0]->get<MeshRenderer>()->shared_material()->main_color(); };
  EXPECT_EQ(colour({-1, 0, 1}).b, colour({1, 0, 1}).b);
  EXPECT_NEAR(colour({-1, 0, 1}).b, 0.9f, 1e-4f);

  if (shot) {
    for (size_t i = 0; i < run.e.objs.size(); ++i)
      if (run.e.objs[i] && run.e.objs[i]->name == "box") run.cam->send(msg::SelectBlock, static_cast<int>(i));
    run.e.show_preview_on(run.anchor_at({1, 1, 1}));
    run.g.game().frames(30);
    EXPECT_NE(run.e.mirror_part()->twin.get(), nullptr) << "the preview's twin on the left";
    std::string why;
    EXPECT_TRUE(run.g.game().screenshot(shot, &why)) << why;
    run.e.destroy_preview();
  }

  // Driving: forward for three seconds keeps the heading.
  run.g.game().frames(70);
  ASSERT_TRUE(run.g.press_play()) << run.g.error();
  run.g.game().frames(60);
  const nlohmann::json before = run.report();
  run.cam->send(msg::DriveForward, true);
  run.g.game().frames(180);
  const nlohmann::json after = run.report();
  run.cam->send(msg::DriveForward, false);
  float turned = after["heading"].get<float>() - before["heading"].get<float>();
  if (turned > 180) turned -= 360;
  if (turned < -180) turned += 360;
  const auto p0 = before["position"], p1 = after["position"];
  const float dx = p1[0].get<float>() - p0[0].get<float>(), dz = p1[2].get<float>() - p0[2].get<float>();
  EXPECT_GT(std::hypot(dx, dz), 3.0f) << "the car drove: " << after.dump();
  EXPECT_LT(std::abs(turned), 4.0f) << "and straight: " << after.dump();
  std::printf("drove %.2f units, heading changed %.2f degrees\n", std::hypot(dx, dz), turned);
  EXPECT_EQ(after["detached"], 0);
}

// The image alone is refused where its spot is taken or has no anchor, with a notice; the block
// the player placed stands.
TEST(Mirror, ATakenOrMissingMirrorSpotRefusesOnlyTheImage) {
  MirrorRun run("refused");
  // Built without the mirror: a box each side and one at the right front.
  for (Vec3 p : {Vec3(-1, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 1)}) ASSERT_TRUE(run.place("box", p));
  run.cam->send(msg::MirrorOnOff);
  // The left front's image would stand where the right front box stands.
  ASSERT_TRUE(run.place("box", {-1, 0, 1}));
  EXPECT_EQ(run.blocks(), 4) << "the block, not its image";
  EXPECT_EQ(run.blocks_at({1, 0, 1}).size(), 1u);
  EXPECT_TRUE(run.notice_shown());
  run.g.game().frames(200);
  EXPECT_FALSE(run.notice_shown()) << "the notice goes by itself";
  // Beyond the right front box, the left has nothing to hang an image on.
  run.cam->send(msg::MirrorOnOff);
  ASSERT_TRUE(run.place("box", {2, 0, 1}));
  run.cam->send(msg::MirrorOnOff);
  ASSERT_TRUE(run.place("box", {3, 0, 1}));
  EXPECT_EQ(run.blocks(), 6);
  EXPECT_TRUE(run.notice_shown());
  // Undo takes back the block alone, as it was placed alone.
  run.cam->send(msg::UndoEdit);
  run.g.game().frames(2);
  EXPECT_EQ(run.blocks(), 5);
}

// The meter under the money: the starting car is light (green), and so is a slab of two thousand
// boxes; a machine of a thousand blocks with 180 hinges is amber, one with 400 red; its figures
// count what play will simulate.
TEST(CostMeter, ReadsTheMachinesWeightInThreeColours) {
  scenarios::HeadlessGame g("cost-meter");
  ASSERT_TRUE(g.start_editor()) << g.error();
  auto* meter = g.editor().object()->get<cost_meter>();
  ASSERT_NE(meter, nullptr);
  g.game().frames(meter->refresh_frames + 1);
  EXPECT_EQ(meter->cost.level, cost_meter::Cost::Level::Green) << cost_meter::describe(meter->cost);
  EXPECT_GT(meter->cost.joints, 0) << "the car's wheels turn on joints";
  EXPECT_EQ(meter->cost.bodies, meter->cost.joints + 1) << "one body for the frame, one per wheel";
  EXPECT_NE(get_text(meter->label.get()).find("bodies"), std::string::npos);
  ASSERT_TRUE(meter->meter && meter->meter->active_in_hierarchy()) << "shown while building";

  // Boxes on the machine's one body weigh little; moving parts, each a body on a joint, much more.
  struct Row {
    int blocks, hinges;
    cost_meter::Cost::Level level;
  } rows[] = {{2000, 0, cost_meter::Cost::Level::Green},
              {1000, 180, cost_meter::Cost::Level::Amber},
              {1400, 400, cost_meter::Cost::Level::Red}};
  for (const Row& r : rows) {
    g.clear_stage();
    g.game().frames(2);
    ASSERT_GE(scenarios::build_driving_machine(g, r.blocks, r.hinges, 0), r.blocks - 5);
    g.game().frames(meter->refresh_frames + 1);
    EXPECT_EQ(meter->cost.level, r.level) << r.blocks << " blocks: " << cost_meter::describe(meter->cost);
    EXPECT_GE(meter->cost.colliders, g.block_count());
    EXPECT_GE(meter->cost.joints, r.hinges * 9 / 10);
  }
  // Play hides it with the rest of the editor panel.
  ASSERT_TRUE(g.press_play()) << g.error();
  g.game().frames(meter->refresh_frames + 1);
  EXPECT_FALSE(meter->meter->active_in_hierarchy());
}
