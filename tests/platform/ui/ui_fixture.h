/*
 * Interface tests get a running scene with a 1280 by 720 screen, builders that place rectangles,
 * and helpers that step time and move fingers. A test feeds the Input, calls frame() so that the
 * systems act on it, and reads the outcome from the log of Heard, which sits on the object tagged
 * MainCamera and is reached by calls such as tag:MainCamera>Play. Positions are taken through
 * centre(), since rectangles are current only after a layout.
 */
#pragma once
// A scene with the Input and the interface, a canvas root tagged "GUI" and small builders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace gy::ui::test {

// Writes down the named messages it hears: "Play", "Down", "Up", "Changed", "Submitted", "Ended".
struct Heard : ComponentOf<Heard> {
  GY_COMPONENT_NAME("Heard")
  std::vector<std::string> log;
  // Links message names to methods; a new message needs an entry here as well as its method.
  static void handlers(Handlers<Heard>& h) {
    h.on("Play", &Heard::Play);
    h.on("Down", &Heard::Down);
    h.on("Up", &Heard::Up);
    h.on("Changed", &Heard::Changed);
    h.on("Ended", &Heard::Ended);
    h.on("Submitted", &Heard::Submitted);
  }
  // Gives the argument as a suffix with its own leading space, or nothing when there is none.
  // Floats are cut to four characters: 2.0f prints as 2.000000 and is logged as 2.00.
  static std::string show(const Arg& a) {
    if (a.empty()) return "";
    if (auto* b = std::get_if<bool>(&a.value)) return *b ? " true" : " false";
    if (auto* i = std::get_if<int>(&a.value)) return " " + std::to_string(*i);
    if (auto* f = std::get_if<float>(&a.value)) return " " + std::to_string(*f).substr(0, 4);
    return " '" + a.as_string() + "'";
  }
  void Play(const Arg& a) { log.push_back("Play" + show(a)); }
  void Down(const Arg& a) { log.push_back("Down" + show(a)); }
  void Up(const Arg& a) { log.push_back("Up" + show(a)); }
  void Changed(const Arg& a) { log.push_back("Changed" + show(a)); }
  void Ended(const Arg& a) { log.push_back("Ended" + show(a)); }
  void Submitted(const Arg& a) { log.push_back("Submitted" + show(a)); }
};

struct UiFixture : ::testing::Test {
  Scene scene;
  Input input;
  // Declared after scene and input because it is built from them; members are destroyed in
  // reverse, so it also goes before them.
  UiSystem ui{scene, &input};
  SceneObject* gui = nullptr;
  Heard* heard = nullptr;

  UiFixture() {
    scene.add_system(&input);
    scene.add_system(&ui);
    input.set_screen_size({1280, 720});
    gui = scene.create("GUI");
    gui->tag = "GUI";
    gui->add<Canvas>();
    SceneObject* cam = scene.create("Main Camera");
    cam->tag = "MainCamera";
    heard = cam->add<Heard>();
  }
  ~UiFixture() override {
    // Both systems are destroyed before scene, so the scene has to let go of them first.
    scene.remove_system(&ui);
    scene.remove_system(&input);
  }

  // An object with a rectangle of `size` pinned at the anchor point `anchor` of its parent.
  SceneObject* rect(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject* o = scene.create(name, parent);
    auto* r = o->add<UiRect>();
    // Equal anchors make the size fixed, whatever the size of the parent.
    r->anchor_min = r->anchor_max = anchor;
    r->anchored_position = pos;
    r->size_delta = size;
    return o;
  }
  SceneObject* panel(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject* o = rect(name, parent, anchor, pos, size);
    o->add<Image>();
    return o;
  }
  Button* button(const std::string& name, SceneObject* parent, Vec2 pos, Vec2 size = {100, 50}) {
    SceneObject* o = panel(name, parent, {0.5f, 0.5f}, pos, size);
    return o->add<Button>();
  }
  // Lays out first, so the answer is right even for objects just created or moved.
  Vec2 centre(SceneObject* o) {
    ui.layout();
    return o->get<UiRect>()->rect().center();
  }
  void frame(int n = 1) { scene.run_frames(n, 1.0f / 60); }
  // One finger down at `a`, moved to `b` over `steps` frames, then up.
  void swipe(Vec2 a, Vec2 b, int steps, int finger = 0) {
    input.touch_begin(finger, a);
    frame();
    // Starts at 1 because the finger is already at a, and i = steps lands on b. One frame per move
    // lets widgets see each position: from x = 100 to 380 in 3 steps they get about 193, 287 and
    // 380.
    for (int i = 1; i <= steps; ++i) {
      input.touch_move(finger, a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps)));
      frame();
    }
    input.touch_end(finger, b);
    frame();
  }
};

}  // namespace gy::ui::test
