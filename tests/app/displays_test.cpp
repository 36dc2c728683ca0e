// Touch markers, the drag mover, the frame-rate displays and the development aids, on the
// shipped game where they live in its interface.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/shipped_game.h"
#include "app/displays.h"
#include "model/catalogue/settings_keys.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_rect.h"

using namespace gy;

namespace {

// The shipped game with helpers for its touch markers. layer() searches the current scene on each
// call, so it still works after a reload has rebuilt the scene.
struct Touches : test_support::ShippedGame {
  explicit Touches(const std::string& name) : ShippedGame("displays-" + name) {}
  SceneObject* layer() { return game->scene().find("displays/touches"); }
  // Markers in the order of the layer's children, which the first test takes to be the order of
  // the touches. A destroyed marker can still be among the children, so those are passed over.
  std::vector<click*> markers() {
    std::vector<click*> out;
    for (const auto& c : layer()->children())
      if (auto* m = c->get<click>(); m && !c->destroyed()) out.push_back(m);
    return out;
  }
  // Reads the rectangle of the last layout, so call layout() first when a marker has just moved.
  Vec2 centre_of(click* m) { return m->object()->get<ui::UiRect>()->rect().center(); }
};

}  // namespace

TEST(TouchMarkers, EachFingerGetsAMarkerThatFollowsItAndFadesAwayWhenItLifts) {
  Touches s("fingers");
  s.close_first_start_notices();
  Input& in = s.game->input();
  in.set_touch_device(true);
  in.touch_begin(1, {100, 100});
  s.game->frames(1);
  EXPECT_TRUE(s.markers().empty()) << "markers are off until switched on";
  // Lifted before the switch is turned on, so that this finger cannot add to the two markers
  // counted below.
  in.touch_end(1, {100, 100});
  s.game->frames(2);

  // Goes through the panel's own toggle, so the check after it also covers the storing of the
  // setting.
  s.gui->find("constructor/graphics/Panel/touches")->get<ui::Toggle>()->set_is_on(true);
  EXPECT_EQ(keys::get_int(s.game->services().settings(), keys::ShowTouches), 1);
  in.touch_begin(1, {300, 200});
  in.touch_begin(2, {700, 500});
  s.game->frames(1);
  ASSERT_EQ(s.markers().size(), 2u);
  in.touch_move(1, {320, 260});
  in.touch_move(2, {650, 450});
  s.game->frames(2);
  s.game->ui().layout();
  // Kept past the first finger's lift to show that the second marker is the same object
  // afterwards, not a new one. ms[0] is not touched again once its fade has run out.
  auto ms = s.markers();
  const float scale = s.game->ui().scale_of(ms[0]->object());
  // Two interface units of tolerance, turned into screen pixels by the scale.
  EXPECT_NEAR(glm::distance(s.centre_of(ms[0]), Vec2(320, 260)), 0, 2 * scale);
  EXPECT_NEAR(glm::distance(s.centre_of(ms[1]), Vec2(650, 450)), 0, 2 * scale);

  // The first finger lifts: its marker fades over 25 steps and goes; the second one follows on.
  in.touch_end(1, {320, 260});
  s.game->frames(2);
  EXPECT_LT(ms[0]->fade, 1.0f);
  in.touch_move(2, {600, 420});
  // More frames than the fade has steps, so the first marker is gone by the count below.
  s.game->frames(40);
  ASSERT_EQ(s.markers().size(), 1u);
  EXPECT_EQ(s.markers()[0], ms[1]);
  s.game->ui().layout();
  EXPECT_NEAR(glm::distance(s.centre_of(ms[1]), Vec2(600, 420)), 0, 2 * scale);
  in.touch_end(2, {600, 420});
  s.game->frames(40);
  EXPECT_TRUE(s.markers().empty());
}

TEST(TouchMarkers, AStoredSwitchShowsMarkersFromTheStartAndOddValuesChangeNothing) {
  Touches s("stored");
  // Stored before the reload, as the rebuilt scene has to pick it up at its start.
  keys::set_int(s.game->services().settings(), keys::ShowTouches, 1);
  s.game->services().request_reload();
  s.game->frames(2);
  auto* sc = s.game->scene().find("displays/touches")->get<show_clicks>();
  EXPECT_TRUE(sc->enable_clicks);
  EXPECT_TRUE(s.game->scene().find("GUI/constructor/graphics/Panel/touches")->get<ui::Toggle>()->is_on);
  // Neither 0 nor 1. The markers were on before this reload, so finding them off shows that
  // nothing is carried over from the old scene.
  keys::set_int(s.game->services().settings(), keys::ShowTouches, 7);
  s.game->services().request_reload();
  s.game->frames(2);
  EXPECT_FALSE(s.game->scene().find("displays/touches")->get<show_clicks>()->enable_clicks) << "the scene's value";
}

// Runs on a bare scene and calls update() by hand, which gives exact control of the frame times.
TEST(FrameRate, TheDisplayShowsTheRateEveryHalfSecondColouredByItsValue) {
  Scene scene;
  auto* o = scene.create("fps");
  auto* t = o->add<ui::Text>();
  auto* f = o->add<fps_counter>();
  // The expected rate is time_scale / dt, as in (60/64) / (1/64) = 60. The frame times are powers
  // of two, so the sums carry no rounding.
  struct Case {
    float dt, time_scale;
    const char* text;
    Color colour;
  };
  // A grey that matches none of the three rate colours, so an unchanged colour can be told from a
  // newly set one.
  const Color kept{0.5f, 0.5f, 0.5f, 1};
  const Case cases[] = {
      {1.0f / 64, 60.0f / 64, "FPS: 60.00", {0, 1, 0, 1}},
      {1.0f / 32, 25.0f / 32, "FPS: 25.00", {1, 0.92f, 0.016f, 1}},
      {1.0f / 16, 10.0f / 16, "FPS: 10.00", {1, 0, 0, 1}},
      {1.0f / 16, 30.0f / 16, "FPS: 30.00", kept},  // exactly 30 keeps the colour (exact binary values)
  };
  for (const Case& c : cases) {
    scene.set_time_scale(c.time_scale);  // the count is of time scale over frame time
    t->color = kept;
    // Every case starts with empty sums and a full interval; otherwise frames of the previous rate
    // would be mixed in.
    f->accum = f->frames = 0;
    f->timeleft = f->updateInterval;
    // Fills the half second: 8 updates at 1/16, 32 at 1/64. The update after the loop goes past
    // it, and the text is checked then.
    for (int i = 0; i * c.dt < 0.5f - 1e-4f; ++i) f->update(c.dt);
    f->update(c.dt);
    EXPECT_EQ(t->text, c.text);
    f->update(c.dt);  // one frame counted since the text was written
    // Green and red together are enough to tell the four expected colours apart.
    EXPECT_NEAR(t->color.g, c.colour.g, 1e-3f) << c.text;
    EXPECT_NEAR(t->color.r, c.colour.r, 1e-3f) << c.text;
  }

  auto* legacy = scene.create("legacy");
  auto* nb = legacy->add<NewBehaviourScript>();
  EXPECT_FALSE(nb->enabled) << "without a text it switches itself off";
}

TEST(DevelopmentAids, TheDragMoverTheScreenshotKeyAndTheTorqueTest) {
  test_support::ShippedGame s("aids");
  Input& in = s.game->input();
  auto* mover = s.game->scene().create("mover");
  mover->add<MoveControl>();
  in.touch_begin(0, {100, 100});
  // A frame between touch and move lets the mover see the finger at its starting point, so that
  // the next frame holds just the movement of (10, 4).
  s.game->frames(1);
  in.touch_move(0, {110, 104});
  s.game->frames(1);
  const Vec3 moved = mover->position();
  EXPECT_NEAR(moved.x / moved.y, 10.0f / 4.0f, 0.01f) << "along the finger's movement";
  // Pixels moved times 75 times the frame time: a frame of 0.02 s would give 15.
  EXPECT_NEAR(moved.x, 10 * 75 * s.game->options().frame_time, 0.01f);
  in.touch_end(0, {110, 104});

  auto* shooter = s.game->scene().create("shooter");
  auto* shot = shooter->add<screehoter>();
  // Held for a single frame, then released before the result is looked at.
  in.key("q", true);
  s.game->frames(1);
  in.key("q", false);
  ASSERT_FALSE(shot->last.empty());
  // rfind with position 0 tests for a prefix: the name has to begin with "screen".
  EXPECT_EQ(std::filesystem::path(shot->last).filename().string().rfind("screen", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(shot->last));

  auto* spinner = s.game->scene().create("spinner");
  spinner->set_position({0, 30, 0});
  auto* body = spinner->add<RigidBody>();
  // Without gravity the body does not fall during the 30 frames, and the torque is what turns it.
  body->use_gravity = false;
  // Added after the body, whose spin limit it raises at once: the check below runs before any
  // frame.
  spinner->add<tests>();
  EXPECT_FLOAT_EQ(body->max_angular_velocity, 100);
  in.key("space", true);
  s.game->frames(30);
  // Either direction of spin will do.
  EXPECT_GT(std::abs(body->angular_velocity().z), 0.5f);
}
