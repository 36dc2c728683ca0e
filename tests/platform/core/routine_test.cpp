/*
 * Drives coroutines through a scene's frames and checks from a log or a counter when they resume.
 * A routine is started on a component and then advances as the test runs frames, so the expected
 * frame numbers follow from the frame length and the time scale. It ends by finishing or when its
 * object is removed.
 */
#include <gtest/gtest.h>

#include "platform/core/scene.h"

using namespace gy;

namespace {
struct Runner : ComponentOf<Runner> {
  GY_COMPONENT_NAME("runner")
};

// `log` and `s` are held by reference across the waits, so both must outlive the routine.
Routine steps(std::vector<std::string>& log, Scene& s) {
  log.push_back("begin");
  co_await wait(0.1);
  log.push_back("waited " + std::to_string(s.frame_count()));
  co_await next_frame();
  log.push_back("next " + std::to_string(s.frame_count()));
  co_await end_of_frame();
  log.push_back("eof " + std::to_string(s.frame_count()));
}

Routine inner(std::vector<std::string>& log) {
  co_await next_frame();
  log.push_back("inner");
}
Routine outer(std::vector<std::string>& log) {
  co_await inner(log);
  log.push_back("outer");
}

Routine forever(int& ticks) {
  while (true) {
    ++ticks;
    co_await next_frame();
  }
}
}  // namespace

TEST(Routines, WaitsResumeAtTheirPointsOfTheFrame) {
  Scene s;
  std::vector<std::string> log;
  auto* o = s.create("o");
  auto* r = o->add<Runner>();
  r->start_routine(steps(log, s));
  EXPECT_EQ(log, std::vector<std::string>{"begin"}) << "runs at once up to its first wait";
  s.run_frames(10, 0.02f);  // 0.1 s is reached in frame 5
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "waited 5", "next 6", "eof 6"}));
  EXPECT_EQ(s.routine_count(), 0u);
}

TEST(Routines, TimeScaleSlowsWaits) {
  Scene s;
  std::vector<std::string> log;
  auto* r = s.create("o")->add<Runner>();
  s.set_time_scale(0.5f);
  r->start_routine(steps(log, s));
  // At half scale a 0.02 s frame counts as 0.01 s, so the 0.1 s wait needs ten frames: eight leave
  // only "begin", and the tenth of the eleven ends it.
  s.run_frames(8, 0.02f);
  EXPECT_EQ(log.size(), 1u);
  s.run_frames(3, 0.02f);
  EXPECT_EQ(log[1], "waited 10");
}

TEST(Routines, AwaitedRoutineContinuesItsCaller) {
  Scene s;
  std::vector<std::string> log;
  s.create("o")->add<Runner>()->start_routine(outer(log));
  s.run_frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
}

TEST(Routines, EndWhenTheirObjectIsRemoved) {
  Scene s;
  int ticks = 0;
  auto* parent = s.create("p");
  auto* child = s.create("c", parent);
  child->add<Runner>()->start_routine(forever(ticks));
  s.run_frames(3);
  // One tick at the start and one in each of the three frames.
  EXPECT_EQ(ticks, 4);
  s.remove(parent);  // removing the parent removes the child and its routines
  s.run_frames(3);
  EXPECT_EQ(ticks, 5) << "the frame of the removal still resumes it once";
  EXPECT_EQ(s.routine_count(), 0u);
}
