// The orbit camera: following, orbiting and zooming by script, bounds, the press guard, the
// on-screen controls, the ground nudge and the follow camera.
#include "machine/orbit_camera.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/script.h"
#include "platform/ui/pointer.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"

namespace gy {
namespace {

// Stands in for the editor panel's press guard.
struct FakeGuard : ComponentOf<FakeGuard>, ui::PressGuard {
  GY_COMPONENT_NAME("FakeGuard")
  bool down = false;
  bool guard_down() const override { return down; }
};

struct Camera : ::testing::Test {
  Scene scene;
  Input input;
  SceneObject* root = nullptr;
  SceneObject* rig = nullptr;
  SceneObject* camera = nullptr;
  FakeGuard* guard = nullptr;
  orbit_camera* oc = nullptr;

  Camera() {
    scene.add_system(&input);
    root = scene.create("root");
    root->tag = "Player";
    root->set_position({0, 1, 0});
    SceneObject* panel = scene.create("constructor");
    panel->tag = "constructor";
    guard = panel->add<FakeGuard>();
    rig = scene.create("rig");
    rig->tag = "orbit_cam";
    camera = scene.create("camera", rig);
    camera->set_local_euler({0, 180, 0});
    oc = rig->add<orbit_camera>();
    oc->need_folow = false;
  }
  ~Camera() override { scene.remove_system(&input); }
  void frame(int n = 1) { scene.run_frames(n, 1.0f / 60); }
};

TEST_F(Camera, FindsItsPartsAndSitsOnTheTargetWithSpeedOne) {
  EXPECT_EQ(oc->target.get(), root);
  EXPECT_EQ(oc->cam.get(), camera);
  EXPECT_EQ(oc->constructor_gui.get(), guard->object());
  oc->speed = 1;
  for (Vec3 p : {Vec3(0, 1, 0), Vec3(5, 2, -3), Vec3(-40, 0.5f, 12)}) {
    root->set_position(p);
    frame();
    EXPECT_EQ(rig->position(), p);
  }
  // The camera looks back at the target from dist.z away.
  oc->dist = Vec3(0, 0, 10);
  frame();
  EXPECT_NEAR(glm::distance(camera->position(), rig->position()), 10, 1e-4f);
  EXPECT_NEAR(glm::dot(camera->forward(), glm::normalize(rig->position() - camera->position())), 1, 1e-4f);
  EXPECT_GT(camera->position().y, rig->position().y) << "a negative angle.x looks from above";
}

TEST_F(Camera, ScriptedDragsAndPinchesOrbitAndZoomWithinBounds) {
  oc->zoom_speed = 40;
  ScriptRunner run(scene, input, {});
  ASSERT_TRUE(run.load_text(
      "drag 640 200 640 260 6\n"        // a small drag up: the view angle goes up
      "drag 600 300 700 300 5\n"        // a drag to the right turns the rig
      "pinch 640 360 300 300 10\n"      // a pinch with a constant distance: no zoom
      "pinch 640 360 400 60 30\n"       // fingers together: further away, up to the limit
      "drag 640 20 640 700 20\n"        // far up, past the upper angle
      "drag 640 700 640 20 40\n"        // far down, past the lower angle
      "pinch 640 360 60 700 30\n"));    // fingers apart: closer, down to the limit
  const Vec3 a0 = oc->angle;
  const float d0 = oc->dist.z;
  std::vector<std::pair<int, Vec3>> seen;  // (frame, angle)
  std::vector<float> dists;
  for (int f = 1; f <= 200 && !run.done(); ++f) {
    frame();
    ASSERT_GE(oc->angle.x, -40.0f);
    ASSERT_LE(oc->angle.x, 80.0f);
    ASSERT_GE(oc->dist.z, 3.0f);
    ASSERT_LE(oc->dist.z, 20.0f);
    ASSERT_EQ(camera->local_position(), oc->dist);
    seen.emplace_back(f, oc->angle);
    dists.push_back(oc->dist.z);
  }
  ASSERT_TRUE(run.done());
  ASSERT_FALSE(run.failed()) << run.error();
  // Frame 8 ends the first drag: 60 pixels up at 0.2 degrees a pixel.
  EXPECT_NEAR(seen[7].second.x, a0.x + 60 * oc->speed_rot * 0.5f, 1e-3f);
  EXPECT_NEAR(seen[14].second.y, a0.y + 100 * oc->speed_rot * 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(dists[26], d0) << "the constant pinch (frames 16 to 27) left the distance alone";
  const float far = *std::max_element(dists.begin(), dists.end());
  const float near = *std::min_element(dists.begin(), dists.end());
  EXPECT_FLOAT_EQ(far, 20);
  EXPECT_FLOAT_EQ(near, 3);
  float hi = -100, lo = 100;
  for (auto& s : seen) hi = std::max(hi, s.second.x), lo = std::min(lo, s.second.x);
  EXPECT_FLOAT_EQ(hi, 80);
  EXPECT_FLOAT_EQ(lo, -40);
  EXPECT_NEAR(glm::distance(camera->position(), rig->position()), glm::length(oc->dist), 1e-3f);
}

TEST_F(Camera, TheMouseOrbitsWithTheRightButtonAndTheWheelZooms) {
  input.mouse_move({500, 300});
  frame();
  const Vec3 a0 = oc->angle;
  const float d0 = oc->dist.z;
  input.mouse_button(kMouseRight, true);
  frame();
  EXPECT_EQ(oc->angle, a0) << "pressing is no movement";
  input.mouse_move({520, 290});
  input.mouse_wheel({0, 2});
  frame();
  EXPECT_NEAR(oc->angle.y, a0.y + 20 * oc->speed_rot, 1e-4f);
  EXPECT_NEAR(oc->angle.x, a0.x - 10 * oc->speed_rot, 1e-4f);
  EXPECT_FLOAT_EQ(oc->dist.z, d0 - 2);
  input.mouse_button(kMouseRight, false);
  input.mouse_move({600, 200});
  frame(2);
  EXPECT_NEAR(oc->angle.y, a0.y + 20 * oc->speed_rot, 1e-4f) << "no button, no orbit";
}

TEST_F(Camera, ThePanelsGuardAndHeldControlsStopTheOrbit) {
  frame();
  const Vec3 a0 = oc->angle;
  auto drag = [&] {
    input.touch_begin(0, {600, 300});
    frame();
    input.touch_move(0, {700, 300});
    frame();
    input.touch_end(0, {700, 300});
    frame();
  };
  guard->down = true;
  drag();
  EXPECT_EQ(oc->angle, a0) << "a press on the editor panel does not orbit";
  guard->down = false;

  rig->send(msg::AllowOrbit, false);  // two controls pressed
  rig->send(msg::AllowOrbit, false);
  rig->send(msg::AllowOrbit, true);   // one let go
  drag();
  EXPECT_EQ(oc->angle, a0) << "one control is still held";
  rig->send(msg::AllowOrbit, true);
  EXPECT_TRUE(oc->can);
  drag();
  EXPECT_NE(oc->angle, a0);

  struct Row {
    std::vector<bool> calls;
    int fingers;
    bool can;
  };
  for (Row r : {Row{{false, false, false}, -1, false}, Row{{true, true, true}, 1, true}, Row{{false, true}, 0, true}}) {
    oc->fingers_num = 0;
    oc->can = true;
    for (bool c : r.calls) oc->can_orbit(c);
    EXPECT_EQ(oc->fingers_num, r.fingers);
    EXPECT_EQ(oc->can, r.can);
  }
}

TEST_F(Camera, MessagesSetTheTargetAndTheFollowCamera) {
  SceneObject* block = scene.create("block");
  block->set_position({3, 0, 3});
  rig->send(msg::CameraTarget, block);
  frame();
  EXPECT_EQ(rig->position(), block->position());
  rig->send(msg::CameraOnMachine);
  EXPECT_EQ(oc->target.get(), root);
  rig->send(msg::FollowMachine, true);
  rig->send(msg::StartPlay);
  EXPECT_TRUE(oc->game_start);
  EXPECT_FALSE(oc->orbit);
  EXPECT_EQ(oc->speed, 1);
  EXPECT_EQ(camera->local_position(), Vec3(oc->dist.x, oc->dist.y, 30));

  // With the rig's own turn rate and correction, a machine driving along +x is watched from
  // behind and above, looking down at it.
  for (int i = 0; i < 300; ++i) {
    root->translate({0.1f, 0, 0});
    frame();
  }
  const Vec3 seen_from = camera->position() - root->position();
  EXPECT_LT(seen_from.x, -20) << "behind the machine";
  EXPECT_GT(seen_from.y, 5) << "above the machine, not under the ground";
  EXPECT_LT(camera->forward().y, 0) << "looking down";
  EXPECT_GT(camera->forward().x, 0.8f) << "along the motion";

  // Faster than 3 units a second, the rig turns to look against the motion...
  oc->correct_folov_direction = Vec3(0);
  oc->folow_rot_speed = 60;  // a full turn each frame
  for (int i = 0; i < 5; ++i) {
    root->translate({0.1f, 0, 0});  // 6 units a second along +x
    frame();
  }
  EXPECT_EQ(rig->position(), root->position());
  EXPECT_NEAR(glm::dot(rig->forward(), Vec3(-1, 0, 0)), 1, 1e-3f);
  // ...and slower, along the machine's backward direction: the camera stays on the side that
  // "go" drives away from.
  root->set_rotation(euler(0, 90, 0));  // forward is +x
  for (int i = 0; i < 3; ++i) {
    root->translate({0, 0, 0.01f});
    frame();
  }
  EXPECT_NEAR(glm::dot(rig->forward(), Vec3(-1, 0, 0)), 1, 1e-3f);
  // Backing up fast toward the camera, it does not swing round to the machine's front.
  for (int i = 0; i < 5; ++i) {
    root->translate({-0.1f, 0, 0});
    frame();
  }
  EXPECT_NEAR(glm::dot(rig->forward(), Vec3(-1, 0, 0)), 1, 1e-3f);
  const Vec3 a = oc->angle;
  input.tap({100, 100});
  frame(3);
  EXPECT_EQ(oc->angle, a) << "the follow camera takes no input";
}

TEST_F(Camera, MovingTowardTheGroundLiftsTheView) {
  PhysicsWorld physics(scene);
  SceneObject* ground = scene.create("ground");
  ground->set_position({0, -0.5f, 0});
  ground->add<BoxCollider>()->size = Vec3(200, 1, 200);
  oc->dist = Vec3(0, 0, 5);
  oc->angle = Vec3(0, 0, 0);
  oc->speed = 1;
  struct Row {
    const char* what;
    float height;  // of the target, and of the camera level with it
    Vec3 step;     // the target's movement in the frame
    bool nudged;
  };
  const std::vector<Row> rows = {
      {"down toward the ground, 2 units over it", 2.0f, {0, -0.2f, 0}, true},
      {"down, but 5 units over the ground", 5.0f, {0, -0.2f, 0}, false},
      {"up, away from the ground", 2.0f, {0, 0.2f, 0}, false},
      {"sideways, over the ground", 2.0f, {0.2f, 0, 0}, false},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.what);
    oc->angle = Vec3(0);
    root->set_position({0, r.height, 0});
    frame(2);  // settle: the camera comes to rest
    oc->angle = Vec3(0);
    root->translate(r.step);
    frame();
    EXPECT_FLOAT_EQ(oc->angle.x, r.nudged ? -1.0f : 0.0f);
    EXPECT_EQ(oc->can_down, !r.nudged);
  }
}

}  // namespace
}  // namespace gy
