/*
 * Draws touch markers and frame rates, and holds a few input-driven helpers. show_clicks spawns a
 * marker for each new touch and sends it the finger's id; from then on the click component on that
 * marker runs alone, following the finger, fading and removing its own object. The two frame-rate
 * displays add up a rate per frame and write the average at each interval. The components here
 * fetch input, services and their text or body when they need them and do nothing while one is
 * missing.
 */
#include "app/displays.h"

#include <cstdio>
#include <random>

#include "app/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace gy {

namespace {

std::string two_decimals(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

}  // namespace

// ---- show_clicks ----

void show_clicks::handlers(Handlers<show_clicks>& h) { h.on(msg::ToggleTouchMarkers, &show_clicks::en_clics); }

void show_clicks::on_create() {
  if (!scene().services()) return;
  const int stored = keys::get_int(scene().services()->settings(), keys::ShowTouches);
  // Any stored value but 0 or 1 counts as no choice made, and both the flag and the switch stay as
  // they are.
  if (stored != 0 && stored != 1) return;
  enable_clicks = stored == 1;
  // Setting the switch quietly: its change event would flip the markers back.
  if (auto* t = tog ? tog->get<ui::Toggle>() : nullptr) t->set_is_on(enable_clicks, false);
}

void show_clicks::en_clics() {
  enable_clicks = !enable_clicks;
  if (Services* s = scene().services()) {
    keys::set_int(s->settings(), keys::ShowTouches, enable_clicks ? 1 : 0);
    s->log(enable_clicks ? "True" : "False");
  }
}

void show_clicks::make_marker(int finger) {
  if (!click_obj) return;
  // The marker becomes a child of this object, and click::enter takes that parent as the layer in
  // which it places itself.
  temp = scene().spawn(*click_obj, object());
  if (temp) temp->send(msg::MarkerFinger, finger);
}

void show_clicks::update(float) {
  const Input* in = Input::of(scene());
  if (!enable_clicks || !in) return;
  for (int i = 0; i < in->touch_count(); ++i)
    if (in->touch(i).phase == TouchPhase::Began) make_marker(in->touch(i).finger_id);
  // The mouse stands in for a finger on a desktop without a touch screen.
  if (!in->is_touch_device() && in->get_mouse_button_down(kMouseLeft)) make_marker(click::kMouse);
}

// ---- click ----

void click::handlers(Handlers<click>& h) { h.on(msg::MarkerFinger, &click::enter); }

void click::enter(int finger) {
  clicks_gui = object()->parent();
  f_id = finger;
  // The marker is made opaque and moved at once, so it does not wait for its first update to
  // appear under the finger.
  colour(1);
  const Input* in = Input::of(scene());
  if (!in) return;
  if (f_id == kMouse) follow(in->mouse_position());
  else if (const Touch* t = in->find_touch(f_id)) follow(t->position);
}

void click::colour(float alpha) {
  if (auto* img = object()->get<ui::Image>()) img->color = Color{1, 1, 1, alpha};
}

void click::follow(Vec2 screen) {
  // The marker's anchors sit at the centre of the layer, so its position is the point from there.
  if (auto p = local_point(clicks_gui.get(), screen)) {
    temp_button_pos = *p;
    set_anchored_position(object(), *p);
  }
}

void click::update(float) {
  // Before enter has run there is no finger to follow, and once the fade has begun it must not be
  // started a second time.
  if (f_id == kNone || fading_) return;
  const Input* in = Input::of(scene());
  if (!in) return;
  bool lifted = false;
  if (f_id == kMouse) {
    follow(in->mouse_position());
    lifted = !in->get_mouse_button(kMouseLeft);
  } else if (const Touch* t = in->find_touch(f_id)) {
    follow(t->position);
    lifted = t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled;
  } else {
    lifted = true;  // the finger is gone
  }
  if (lifted) {
    f_id = kNone;
    fading_ = true;
    start_routine(Fade());
  }
}

Routine click::Fade() {
  // 25 steps of 0.04 take the alpha from 1 to about 0, with a wait of 0.01 s after each, so the
  // fade lasts at least a quarter of a second.
  for (int i = 0; i < 25; ++i) {
    fade -= 0.04f;
    colour(fade);
    co_await wait(0.01);
  }
  scene().remove(object());
}

// ---- MoveControl ----

void MoveControl::update(float dt) {
  const Input* in = Input::of(scene());
  Vec2 move(0);
  if (in && in->touch_count() > 0 && in->touch(0).phase == TouchPhase::Moved) move = in->touch(0).delta_position;
  // The drag is scaled by speed and by the frame's time: a move of 10 in a frame of 0.02 s at
  // speed 75 shifts the object by 10 * 75 * 0.02 = 15.
  if (move != Vec2(0)) object()->translate(Vec3(move.x, move.y, 0) * speed * dt);
}

// ---- fps_counter ----

void fps_counter::on_create() {
  tex = object();
  timeleft = updateInterval;
}

void fps_counter::update(float dt) {
  if (dt <= 0) return;
  timeleft -= dt;
  // Each frame adds its own rate: 0.02 s at time scale 1 adds 50, and a time scale of 0 adds 0.
  // The check for dt above keeps the division valid.
  accum += scene().time_scale() / dt;
  frames += 1;
  auto* text = tex ? tex->get<ui::Text>() : nullptr;
  if (!text) return;
  // The running average sets the colour on each frame, while the text changes only when the
  // interval is over. A rate of exactly 30 matches no branch and keeps the colour it had.
  const float rate = accum / frames;
  if (timeleft <= 0) {
    text->text = "FPS: " + two_decimals(rate);
    accum = 0;
    frames = 0;
    timeleft = updateInterval;
  }
  if (frames == 0) return;  // nothing counted since the text was written: keep the colour
  if (rate < 20) text->color = Color{1, 0, 0, 1};
  else if (rate < 30) text->color = Color{1, 0.92f, 0.016f, 1};
  else if (rate > 30) text->color = Color{0, 1, 0, 1};
}

// ---- NewBehaviourScript ----

void NewBehaviourScript::on_create() {
  if (!object()->get<ui::Text>()) {
    if (scene().services()) scene().services()->log("FramesPerSecond needs a GUIText component!");
    enabled = false;
  }
  timeleft = updateInterval;
}

void NewBehaviourScript::update(float dt) {
  auto* text = object()->get<ui::Text>();
  // The text is looked up again on each update, so one removed later stops the count instead of
  // leaving a stale pointer.
  if (!text || dt <= 0) return;
  timeleft -= dt;
  accum += scene().time_scale() / dt;
  frames += 1;
  if (timeleft <= 0) {
    text->text = two_decimals(accum / frames);
    accum = 0;
    frames = 0;
    timeleft = updateInterval;
  }
}

// ---- screehoter ----

void screehoter::update(float) {
  const Input* in = Input::of(scene());
  Renderer* r = Renderer::of(scene());
  if (!in || !r || !in->get_key_down("q")) return;
  static std::mt19937 rng{std::random_device{}()};
  const std::string name = "screen" + std::to_string(std::uniform_int_distribution<int>(1, 998)(rng)) + ".png";
  const Image shot = r->capture(true);
  // The picture is enlarged after the capture, so a 1280 by 720 screen gives a file of 3840 by
  // 2160 with interpolated pixels and no added detail.
  const Image big = resize_bilinear(shot, shot.w * 3, shot.h * 3);
  std::string why;
  Services* s = scene().services();
  const auto path = s ? s->data().root() / name : std::filesystem::path(name);
  if (write_png(path, big, &why)) last = path.string();
  else if (s) s->log("screenshot " + name + ": " + why);
}

// ---- tests ----

void tests::on_create() {
  // Sets how fast the torque in fixed_update can spin the body up while the key is held.
  if (auto* b = object()->get<RigidBody>()) b->max_angular_velocity = 100;
}

void tests::fixed_update(float) {
  const Input* in = Input::of(scene());
  auto* b = object()->get<RigidBody>();
  if (!in || !b || !in->get_key("space")) return;
  b->add_torque(Vec3(0, 0, 100));
  if (scene().services()) scene().services()->log("111111");
}

}  // namespace gy
