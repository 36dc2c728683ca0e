// The editor panel's press guard, through the interface as a player's fingers and mouse use it.
#include "editor/click_tester.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "editor/messages.h"

namespace gy {
namespace {

// Stands in for the palette buttons' relay: "Up" goes on to the parent.
struct Relay : ComponentOf<Relay> {
  GY_COMPONENT_NAME("Relay")
  static void handlers(Handlers<Relay>& h) { h.on(msg::GuardUp, &Relay::Up); }
  void Up() {
    if (obj().parent()) obj().parent()->send(msg::GuardUp);
  }
};

struct Guard : ::testing::Test {
  Scene scene;
  Input input;
  ui::UiSystem ui{scene, &input};
  SceneObject* panel = nullptr;
  click_tester* guard = nullptr;
  SceneObject* palette_button = nullptr;

  Guard() {
    scene.add_system(&input);
    scene.add_system(&ui);
    SceneObject* gui = scene.create("GUI");
    gui->tag = "GUI";
    gui->add<ui::Canvas>();
    // The editor panel: the left third of the screen, its press and release bound to the guard.
    panel = box("constructor", gui, {0, 0}, {0.33f, 1});
    auto* pe = panel->add<ui::PointerEvents>();
    pe->on_press.calls = {".>Down"};
    pe->on_release.calls = {".>Up"};
    guard = panel->add<click_tester>();
    SceneObject* list = box("buttons", panel, {0, 0}, {1, 1});
    list->add<Relay>();
    palette_button = box("wheel", list, {0.25f, 0.4f}, {0.75f, 0.6f});
    palette_button->add<ui::Button>()->on_click.calls = {"..>Up"};
  }
  ~Guard() override {
    scene.remove_system(&ui);
    scene.remove_system(&input);
  }
  SceneObject* box(const char* name, SceneObject* parent, Vec2 amin, Vec2 amax) {
    SceneObject* o = scene.create(name, parent);
    auto* r = o->add<ui::UiRect>();
    r->set_anchors(amin, amax);
    r->size_delta = Vec2(0);
    o->add<ui::Image>();
    return o;
  }
  void frame(int n = 1) { scene.run_frames(n, 1.0f / 60); }
  Vec2 on_button() { return Vec2(0.165f * 1280, 360); }
  Vec2 on_scene() { return Vec2(900, 360); }
  Vec2 on_panel() { return Vec2(0.165f * 1280, 650); }  // the panel's background, no button
};

TEST_F(Guard, AFingerThatSlidesOffKeepsTheFlagUntilItLifts) {
  input.touch_begin(0, on_button());
  frame();
  EXPECT_TRUE(guard->down);
  EXPECT_TRUE(ui::press_guard_down(panel));
  for (int i = 1; i <= 3; ++i) {
    input.touch_move(0, on_button() + Vec2(200.0f * static_cast<float>(i), 0));  // off the panel, over the scene
    frame();
    EXPECT_TRUE(guard->down) << "step " << i;
  }
  input.touch_end(0, on_scene());
  frame();
  EXPECT_FALSE(guard->down);
}

TEST_F(Guard, OnATouchDeviceNoFingerMeansNoPress) {
  // The release never reaches the panel (here: nothing is bound to it); the finger lifting is enough.
  panel->get<ui::PointerEvents>()->on_release.calls.clear();
  input.touch_begin(0, on_panel());
  frame();
  ASSERT_TRUE(guard->down);
  input.touch_begin(1, on_scene());
  frame();
  input.touch_end(0, on_panel());
  frame();
  EXPECT_TRUE(guard->down) << "another finger is still down";
  input.touch_end(1, on_scene());
  frame();
  EXPECT_TRUE(guard->down) << "the frame the last finger lifts it still counts as touching";
  frame();
  EXPECT_FALSE(guard->down) << "clear in the next frame tick";
}

TEST_F(Guard, WithAMouseOnlyUpClearsIt) {
  ASSERT_FALSE(input.is_touch_device());
  panel->send(msg::GuardDown);
  frame(3);
  EXPECT_TRUE(guard->down) << "no per-frame clear on a desktop";
  input.mouse_move(on_scene());
  input.mouse_button(kMouseLeft, true);
  input.mouse_button(kMouseLeft, false);
  frame(2);
  EXPECT_TRUE(guard->down) << "a click on the scene is no release of the panel";
  input.mouse_move(on_button());
  input.mouse_button(kMouseLeft, true);
  frame();
  EXPECT_TRUE(guard->down);
  input.mouse_button(kMouseLeft, false);
  frame();
  EXPECT_FALSE(guard->down);
}

TEST_F(Guard, APaletteClickClearsItThroughTheRelayedUp) {
  panel->get<ui::PointerEvents>()->on_release.calls.clear();
  ASSERT_TRUE(ui.press("constructor/buttons/wheel"));
  EXPECT_FALSE(guard->down) << "pressed by the panel, cleared by the relayed Up";
  panel->send(msg::GuardDown);
  palette_button->get<ui::Button>()->on_click.invoke(*palette_button);
  EXPECT_FALSE(guard->down);
  // A panel that is hidden while it holds a press lets go of it.
  panel->send(msg::GuardDown);
  panel->set_active(false);
  EXPECT_FALSE(guard->down);
  EXPECT_FALSE(ui::press_guard_down(nullptr));
}

}  // namespace
}  // namespace gy
