#pragma once
// Small components around touch input and the screen: markers under the fingers, a one-finger
// drag mover, the frame-rate displays, and two aids for development (a screenshot key and a
// torque test).
#include <string>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

// Makes a fading marker under every finger that touches the screen, while switched on.
struct show_clicks : ComponentOf<show_clicks> {
  GY_COMPONENT_NAME("show_clicks")
  bool enable_clicks = false;
  ObjRef click_obj;  // the marker template
  ObjRef tog;        // the settings switch for the markers
  ObjRef temp;       // the marker made last

  static void handlers(Handlers<show_clicks>& h);
  void fields(FieldVisitor& f) override {
    f("click_obj", click_obj);
    f("tog", tog);
  }
  void on_create() override;
  void update(float dt) override;
  void en_clics();

 private:
  void make_marker(int finger);
};

// One marker: follows its finger (or the mouse, id 90) and fades once it lifts.
struct click : ComponentOf<click> {
  GY_COMPONENT_NAME("click")
  static constexpr int kNone = 99, kMouse = 90;
  int f_id = kNone;
  float fade = 1;
  ObjRef clicks_gui;
  Vec2 temp_button_pos{0};

  static void handlers(Handlers<click>& h);
  void enter(int finger);
  void update(float dt) override;

 private:
  Routine Fade();
  void follow(Vec2 screen);
  void colour(float alpha);
  bool fading_ = false;
};

// Moves its object with a one-finger drag, in world space.
struct MoveControl : ComponentOf<MoveControl> {
  GY_COMPONENT_NAME("MoveControl")
  float speed = 75;
  void fields(FieldVisitor& f) override { f("speed", speed); }
  void update(float dt) override;
};

// "FPS: " and the frames per second of the last half second, red below 20, yellow below 30 and
// green above, on the text of its object (the object tagged "fps").
struct fps_counter : ComponentOf<fps_counter> {
  GY_COMPONENT_NAME("fps_counter")
  float updateInterval = 0.5f;
  float accum = 0, frames = 0, timeleft = 0.5f;
  ObjRef tex;

  void fields(FieldVisitor& f) override { f("updateInterval", updateInterval); }
  void on_create() override;
  void update(float dt) override;
};

// The same count for a plain text without colours; switches itself off without a text.
struct NewBehaviourScript : ComponentOf<NewBehaviourScript> {
  GY_COMPONENT_NAME("NewBehaviourScript")
  float updateInterval = 0.5f;
  float accum = 0, frames = 0, timeleft = 0.5f;

  void fields(FieldVisitor& f) override { f("updateInterval", updateInterval); }
  void on_create() override;
  void update(float dt) override;
};

// Saves "screen<N>.png" at three times the screen's size when Q goes down.
struct screehoter : ComponentOf<screehoter> {
  GY_COMPONENT_NAME("screehoter")
  void update(float dt) override;
  std::string last;  // the file written last
};

// A test aid for bodies: spins its body about z while space is held.
struct tests : ComponentOf<tests> {
  GY_COMPONENT_NAME("tests")
  void on_create() override;
  void fixed_update(float dt) override;
};

}  // namespace gy
