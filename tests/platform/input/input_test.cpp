// The Input's per-frame state: touch phases, mouse and key edges, feeding order and SDL events.
#include "platform/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

namespace gy {
namespace {

// Registers the input as a scene system, so scene.frame() drives its advance. The destructor
// unregisters it while both objects are alive; members go in reverse order, so input would
// otherwise be destroyed before the scene that refers to it.
struct InputFixture : ::testing::Test {
  Scene scene;
  Input input;
  InputFixture() { scene.add_system(&input); }
  ~InputFixture() override { scene.remove_system(&input); }
  // Input fed since the previous call shows up in the queries once this one returns.
  void frame() { scene.frame(1.0f / 60); }
};

// Each row: what is fed before a frame, and the touch the game sees in that frame.
struct PhaseRow {
  const char* what;
  std::function<void(Input&)> feed;
  int count;
  TouchPhase phase;
  Vec2 position, delta;
};

// The rows share one Input and must run in this order, since each continues from the state the
// last one left. "two moves sum" starts at (15, 18), passes (16, 18) and stops at (20, 25), so its
// delta is (5, 7).
TEST_F(InputFixture, TouchPhasesAdvanceOncePerFrame) {
  const std::vector<PhaseRow> rows = {
      {"down", [](Input& in) { in.touch_begin(3, {10, 20}); }, 1, TouchPhase::Began, {10, 20}, {0, 0}},
      {"held still", [](Input&) {}, 1, TouchPhase::Stationary, {10, 20}, {0, 0}},
      {"moved", [](Input& in) { in.touch_move(3, {15, 18}); }, 1, TouchPhase::Moved, {15, 18}, {5, -2}},
      {"two moves sum", [](Input& in) { in.touch_move(3, {16, 18}); in.touch_move(3, {20, 25}); }, 1, TouchPhase::Moved, {20, 25}, {5, 7}},
      {"a move to the same place", [](Input& in) { in.touch_move(3, {20, 25}); }, 1, TouchPhase::Stationary, {20, 25}, {0, 0}},
      {"still again", [](Input&) {}, 1, TouchPhase::Stationary, {20, 25}, {0, 0}},
      {"up", [](Input& in) { in.touch_end(3, {21, 25}); }, 1, TouchPhase::Ended, {21, 25}, {1, 0}},
      {"gone", [](Input&) {}, 0, TouchPhase::Began, {0, 0}, {0, 0}},
  };
  for (const auto& r : rows) {
    r.feed(input);
    frame();
    SCOPED_TRACE(r.what);
    ASSERT_EQ(input.touch_count(), r.count);
    // With no touch left there is nothing to compare; the phase and vectors of such a row are
    // fillers.
    if (r.count == 0) continue;
    const Touch& t = input.touch(0);
    EXPECT_EQ(t.finger_id, 3);
    EXPECT_EQ(t.phase, r.phase);
    EXPECT_EQ(t.position, r.position);
    EXPECT_EQ(t.delta_position, r.delta);
  }
}

TEST_F(InputFixture, QuickTapsAndClicksSpreadOverFrames) {
  // Everything fed at once: the tap's release, the second tap and the click's release wait.
  input.tap({5, 5});
  input.tap({5, 5});
  input.mouse_button(kMouseLeft, true);
  input.mouse_button(kMouseLeft, false);
  input.key("space", true);
  input.key("space", false);

  // Two taps take four frames: Began and Ended for the first, then the same for the second. The
  // click and the key press run alongside in frames 1 and 2, with the down edge in frame 1 and the
  // up edge in frame 2.
  const std::vector<std::pair<TouchPhase, bool>> touches = {{TouchPhase::Began, true}, {TouchPhase::Ended, true},
                                                            {TouchPhase::Began, true}, {TouchPhase::Ended, true}};
  for (size_t f = 0; f < touches.size(); ++f) {
    frame();
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.touch(0).phase, touches[f].first);
    EXPECT_EQ(input.get_mouse_button_down(kMouseLeft), f == 0);
    EXPECT_EQ(input.get_mouse_button_up(kMouseLeft), f == 1);
    EXPECT_EQ(input.get_mouse_button(kMouseLeft), f == 0);
    EXPECT_EQ(input.get_key_down("space"), f == 0);
    // Asked for as "Space" though fed as "space": the lookup ignores the case of the name.
    EXPECT_EQ(input.get_key_up("Space"), f == 1);
    EXPECT_EQ(input.get_key("space"), f == 0);
  }
  frame();
  EXPECT_EQ(input.touch_count(), 0);
  EXPECT_TRUE(input.is_touch_device());
}

TEST_F(InputFixture, TwoFingersKeepTheirOrderAndIdsAndCancelEndsInOneFrame) {
  input.touch_begin(0, {10, 10});
  frame();
  input.touch_begin(1, {50, 10});
  frame();
  ASSERT_EQ(input.touch_count(), 2);
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(input.touch(1).phase, TouchPhase::Began);
  input.touch_cancel(0);
  frame();
  // find_touch() goes by finger id, touch() by index. Once finger 0 is gone, finger 1 moves down
  // to index 0.
  EXPECT_EQ(input.find_touch(0)->phase, TouchPhase::Cancelled);
  frame();
  ASSERT_EQ(input.touch_count(), 1);
  EXPECT_EQ(input.touch(0).finger_id, 1);
  EXPECT_EQ(input.touch(5).finger_id, 0);  // out of range: an empty touch
}

TEST_F(InputFixture, MouseDeltaScrollAndHeldKeys) {
  input.mouse_move({100, 100});
  // This frame makes (100, 100) the known start, so the next delta is (110 - 100, 95 - 100) = (10,
  // -5).
  frame();
  input.mouse_move({110, 95});
  input.mouse_wheel({0, 2});
  input.key("W", true);
  frame();
  EXPECT_EQ(input.mouse_delta(), Vec2(10, -5));
  EXPECT_EQ(input.mouse_scroll(), Vec2(0, 2));
  EXPECT_TRUE(input.get_key_down("w"));
  frame();
  // Movement and scroll last for one frame and fall back to zero, while a held key stays down and
  // loses just its down edge.
  EXPECT_EQ(input.mouse_delta(), Vec2(0));
  EXPECT_EQ(input.mouse_scroll(), Vec2(0));
  EXPECT_TRUE(input.get_key("w"));
  EXPECT_FALSE(input.get_key_down("w"));
  // Held keys are let go as if by a real release: the next frame sees an up edge.
  input.release_all();
  frame();
  EXPECT_TRUE(input.get_key_up("w"));
  EXPECT_FALSE(input.get_key("w"));
}

TEST_F(InputFixture, HooksFeedBeforeAndReadAfterTheAdvance) {
  std::vector<std::string> log;
  const int before = input.add_frame_hook(Input::Hook::BeforeAdvance, [&] {
    // frames() already counts the running frame here, so the finger goes down in the first one.
    // The advance comes after this hook, which is why it logs 0 touches and the later hook logs 1.
    if (input.frames() == 1) input.touch_begin(0, {1, 1});
    log.push_back("before:" + std::to_string(input.touch_count()));
  });
  input.add_frame_hook(Input::Hook::AfterAdvance, [&] { log.push_back("after:" + std::to_string(input.touch_count())); });
  frame();
  input.remove_frame_hook(before);
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"before:0", "after:1", "after:1"}));
}

TEST_F(InputFixture, SdlEventsArriveInGameCoordinates) {
  input.set_screen_size({800, 600});
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 987654;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.25f;  // SDL counts from the top
  input.handle_event(e);
  // Mouse events SDL makes up from touches are not a second pointer.
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  m.button.which = SDL_TOUCH_MOUSEID;
  m.button.button = SDL_BUTTON_LEFT;
  input.handle_event(m);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_LEFT;
  input.handle_event(k);
  SDL_Event c{};
  c.type = SDL_MOUSEBUTTONDOWN;
  c.button.button = SDL_BUTTON_RIGHT;
  c.button.x = 10;
  c.button.y = 0;
  input.handle_event(c);
  frame();
  ASSERT_EQ(input.touch_count(), 1);
  // SDL's id 987654 is not passed on; the game sees a small finger id instead.
  EXPECT_EQ(input.touch(0).finger_id, 0);
  // SDL gives finger positions as fractions: 0.25 * 800 = 200 and (1 - 0.25) * 600 = 450. The
  // mouse comes in pixels, so its y = 0 becomes 600 - 1 - 0 = 599.
  EXPECT_EQ(input.touch(0).position, Vec2(200, 450));
  EXPECT_FALSE(input.get_mouse_button(kMouseLeft));
  EXPECT_TRUE(input.get_mouse_button_down(kMouseRight));
  EXPECT_EQ(input.mouse_position(), Vec2(10, 599));
  EXPECT_TRUE(input.get_key_down("left"));

  // The same event is reused so that its fingerId matches the finger that went down.
  e.type = SDL_FINGERUP;
  input.handle_event(e);
  frame();
  EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
}

TEST(KeyNames, SdlKeysHaveTheGamesNames) {
  const std::vector<std::pair<int, std::string>> rows = {
      {SDLK_w, "w"}, {SDLK_SPACE, "space"}, {SDLK_LEFT, "left"}, {SDLK_RETURN, "return"},
      {SDLK_ESCAPE, "escape"}, {SDLK_q, "q"}, {SDLK_1, "1"}, {SDLK_F2, "f2"}, {SDLK_LSHIFT, "left shift"}};
  for (auto& [k, n] : rows) EXPECT_EQ(key_name_from_sdl(k), n);
  EXPECT_EQ(normalise_key_name("Esc"), "escape");
  EXPECT_EQ(normalise_key_name("Enter"), "return");
}

}  // namespace
}  // namespace gy
