// Script lines, and the runner playing them frame by frame.
#include "platform/input/script.h"

#include <gtest/gtest.h>

namespace gy {
namespace {

using K = ScriptCommand::Kind;

TEST(ScriptParse, GoodLines) {
  struct Row {
    const char* line;
    K kind;
    // Looks at the fields that this kind of command fills in; the kind itself is compared before
    // it is called.
    std::function<void(const ScriptCommand&)> check;
  };
  const std::vector<Row> rows = {
      {"tap 10 20", K::Tap, [](auto& c) { EXPECT_EQ(c.a, Vec2(10, 20)); }},
      {"  tap 10.5 +20  ", K::Tap, [](auto& c) { EXPECT_EQ(c.a, Vec2(10.5f, 20)); }},
      {"drag 1 2 3 4 5", K::Drag, [](auto& c) { EXPECT_EQ(c.b, Vec2(3, 4)); EXPECT_EQ(c.frames, 5); }},
      {"pinch 640 360 100 300 20", K::Pinch, [](auto& c) { EXPECT_EQ(c.b, Vec2(100, 300)); EXPECT_EQ(c.frames, 20); }},
      {"press constructor/play", K::Press, [](auto& c) { EXPECT_EQ(c.text, "constructor/play"); }},
      {"press save_gui/Panel/a name", K::Press, [](auto& c) { EXPECT_EQ(c.text, "save_gui/Panel/a name"); }},
      {"type Мой танк 1", K::Type, [](auto& c) { EXPECT_EQ(c.text, "Мой танк 1"); }},
      {"key w down", K::Key, [](auto& c) { EXPECT_EQ(c.text, "w"); EXPECT_TRUE(c.down); }},
      {"key Left Shift up", K::Key, [](auto& c) { EXPECT_EQ(c.text, "left shift"); EXPECT_FALSE(c.down); }},
      {"message MainCamera Play", K::Message, [](auto& c) { EXPECT_EQ(c.name, "Play"); EXPECT_TRUE(c.arg.empty()); }},
      {"message orbit_cam AutoCame false", K::Message, [](auto& c) { EXPECT_EQ(c.arg.value, Arg(false).value); }},
      {"message MainCamera Changeobj 3", K::Message, [](auto& c) { EXPECT_EQ(c.arg.value, Arg(3).value); }},
      {"message MainCamera Speed -1.5", K::Message, [](auto& c) { EXPECT_EQ(c.arg.value, Arg(-1.5f).value); }},
      {"message MainCamera Loading my car", K::Message, [](auto& c) { EXPECT_EQ(c.arg.as_string(), "my car"); }},
      {"message MainCamera Loading \"42\"", K::Message, [](auto& c) { EXPECT_EQ(c.arg.as_string(), "42"); }},
      {"wait 0", K::Wait, [](auto& c) { EXPECT_EQ(c.frames, 0); }},
      {"screenshot out/editor.PNG", K::Screenshot, [](auto& c) { EXPECT_EQ(c.text, "out/editor.PNG"); }},
      {"quit", K::Quit, [](auto&) {}},
      {"input touch-begin 2 10.25 20", K::Input,
       [](auto& c) { EXPECT_EQ(c.event.kind, Input::Kind::TouchBegin); EXPECT_EQ(c.event.id, 2); EXPECT_EQ(c.event.position, Vec2(10.25f, 20)); }},
      {"input mouse-up 1", K::Input, [](auto& c) { EXPECT_EQ(c.event.kind, Input::Kind::MouseUp); EXPECT_EQ(c.event.id, 1); }},
      {"input key-repeat left%20shift", K::Input, [](auto& c) { EXPECT_EQ(c.event.name, "left shift"); EXPECT_TRUE(c.event.repeat); }},
      {"input text a%20b%25", K::Input, [](auto& c) { EXPECT_EQ(c.event.name, "a b%"); }},
      {"frametime 0.0166666675", K::FrameTime, [](auto& c) { EXPECT_EQ(c.seconds, 1.0f / 60.0f); }},
      {"setting int money 90", K::Header, [](auto& c) { EXPECT_EQ(c.name, "setting"); }},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.line);
    std::string err;
    auto c = parse_script_line(r.line, err);
    ASSERT_TRUE(c) << err;
    EXPECT_EQ(c->kind, r.kind);
    r.check(*c);
  }
  // No command with an empty err means there was nothing to run. A bad line also gives no command
  // but fills err, so a caller has to look at both.
  std::string err;
  EXPECT_FALSE(parse_script_line("   # a comment", err));
  EXPECT_FALSE(parse_script_line("", err));
  EXPECT_TRUE(err.empty());
}

TEST(ScriptParse, BadLinesSayWhy) {
  // The texts are fragments searched for in the message, so its other wording may change. A '#'
  // starts a comment only at the head of a line: in "tap 1 2 # note" the '#' and the word count as
  // extra arguments.
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"tapp 1 2", "unknown command 'tapp'"},
      {"tap 1", "expected 2 arguments"},
      {"tap 1 2 3", "expected 2 arguments"},
      {"tap x 2", "'x' is not a number"},
      {"tap 1 nan", "'nan' is not a number"},
      {"tap -1 2", "cannot be negative"},
      {"tap 1 2 # note", "expected 2 arguments"},
      {"drag 1 2 3 4", "expected 5 arguments"},
      {"drag 1 2 3 4 0", "not a frame count"},
      {"drag 1 2 3 4 2.5", "not a frame count"},
      {"pinch 1 2 0 10 5", "greater than 0"},
      {"press", "expected a widget path"},
      {"type", "expected the text"},
      {"key w", "down or up"},
      {"key w sideways", "down or up"},
      {"message OnlyTag", "a tag and a message name"},
      {"wait", "one frame count"},
      {"wait -3", "not a frame count"},
      {"wait 99999999999", "not a frame count"},
      {"screenshot shot.jpg", "ending in .png"},
      {"quit now", "takes no arguments"},
      {"input wobble 1 2", "unknown event 'wobble'"},
      {"input touch-move 1 2", "expected 3 arguments"},
      {"input mouse-down 7", "a mouse button is 0, 1 or 2"},
      {"input key-down", "expected a key name"},
      {"frametime 0", "the seconds of a frame"},
      {"frametime 2", "the seconds of a frame"},
  };
  for (auto& [line, why] : rows) {
    SCOPED_TRACE(line);
    std::string err;
    EXPECT_FALSE(parse_script_line(line, err));
    EXPECT_NE(err.find(why), std::string::npos) << err;
  }
}

TEST(ScriptParse, TheFirstBadLineStopsTheWholeScript) {
  const ParsedScript p = parse_script("tap 1 2\n\n# fine so far\r\nwait x\ntap 3 4\n", "demo.txt");
  EXPECT_TRUE(p.commands.empty());
  // rfind() with position 0 can match only at the start, so this checks that the message begins
  // with the file name and line.
  EXPECT_EQ(p.error.rfind("demo.txt:4: wait:", 0), 0u) << p.error;
  const ParsedScript ok = parse_script("tap 1 2\r\n\nwait 3", "demo.txt");
  ASSERT_EQ(ok.commands.size(), 2u);
  // The second command keeps its line in the text, 3, not its place in the list. The last line
  // needs no newline at its end.
  EXPECT_EQ(ok.commands[1].line, 3);
}

// A receiver for "message" commands.
struct Log : ComponentOf<Log> {
  GY_COMPONENT_NAME("Log")
  std::vector<std::string>* out = nullptr;
  // Ties the name used in "message R Note a" to the method that runs.
  static void handlers(Handlers<Log>& h) { h.on("Note", &Log::Note); }
  // Adds the frame number to the text so that tests can check when a message ran. The list belongs
  // to the test and has to be set through out before the first message arrives.
  void Note(const Arg& a) { out->push_back("note " + a.as_string() + " @" + std::to_string(obj().scene()->frame_count())); }
};

struct RunnerFixture : ::testing::Test {
  Scene scene;
  Input input;
  // Messages, hooks and touches write to this one list, so a test can compare their order across
  // sources.
  std::vector<std::string> log;
  std::vector<std::string> errors;
  ScriptHooks hooks;
  RunnerFixture() {
    scene.add_system(&input);
    SceneObject* o = scene.create("receiver");
    // "message" finds its receiver by this tag, not by the object's name.
    o->tag = "R";
    o->add<Log>()->out = &log;
    hooks.on_error = [this](const std::string& e) { errors.push_back(e); };
    hooks.quit = [this] { log.push_back("quit @" + std::to_string(scene.frame_count())); };
    hooks.screenshot = [this](const std::string& f) { log.push_back("shot " + f); };
    hooks.press = [this](const std::string& p, std::string& err) {
      // Plays the part of a widget that cannot be found: the hook fills err and returns false, and
      // the runner then stops the script with that text.
      if (p == "missing") {
        err = "no interface object at 'missing'";
        return false;
      }
      log.push_back("press " + p + " @" + std::to_string(scene.frame_count()));
      return true;
    };
  }
  ~RunnerFixture() override { scene.remove_system(&input); }
  // What the touches look like in each frame: "f3: 0 Began (10,20)" etc.
  void record_touches() {
    // Runs after the advance, so it logs the touches as the game sees them in that frame.
    input.add_frame_hook(Input::Hook::AfterAdvance, [this] {
      for (int i = 0; i < input.touch_count(); ++i) {
        const Touch& t = input.touch(i);
        // Indexed by the number of the phase, so the names have to stay in the order of
        // TouchPhase.
        const char* ph[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};
        log.push_back("f" + std::to_string(scene.frame_count()) + ": " + std::to_string(t.finger_id) + " " +
                      ph[static_cast<int>(t.phase)] + " (" + std::to_string(static_cast<int>(t.position.x)) + "," +
                      std::to_string(static_cast<int>(t.position.y)) + ")");
      }
    });
  }
};

// The tap takes frames 1 and 2. The message costs no frame, so it shares frame 3 with the start of
// the drag. The drag takes 3 + 2 frames: Began, three moves of 30 / 3 = 10, and Ended in frame 7.
// "wait 2" uses up frames 8 and 9, and the last three commands run together in frame 10.
TEST_F(RunnerFixture, FingerCommandsOwnTheirFramesAndOthersRunAtOnce) {
  ScriptRunner run(scene, input, hooks);
  record_touches();
  ASSERT_TRUE(run.load_text("tap 10 20\nmessage R Note a\ndrag 0 0 30 0 3\nwait 2\npress x\nscreenshot s.png\nquit\nmessage R Note never\n"));
  // Two frames more than the script needs, so that a message running after "quit" would show up in
  // the log.
  scene.run_frames(12);
  EXPECT_TRUE(run.done());
  EXPECT_FALSE(run.failed());
  const std::vector<std::string> want = {
      "f1: 0 Began (10,20)", "f2: 0 Ended (10,20)",
      "note a @3",
      "f3: 0 Began (0,0)", "f4: 0 Moved (10,0)", "f5: 0 Moved (20,0)", "f6: 0 Moved (30,0)", "f7: 0 Ended (30,0)",
      "press x @10", "shot s.png", "quit @10"};
  EXPECT_EQ(log, want);
}

TEST_F(RunnerFixture, PinchMovesTwoFingersApartAroundTheCentre) {
  ScriptRunner run(scene, input, hooks);
  std::vector<float> dist;
  input.add_frame_hook(Input::Hook::AfterAdvance, [&] {
    // Skips the frames before and after the gesture, when the two fingers are not both there.
    if (input.touch_count() != 2) return;
    dist.push_back(glm::distance(input.touch(0).position, input.touch(1).position));
    EXPECT_EQ((input.touch(0).position + input.touch(1).position) * 0.5f, Vec2(400, 300));
  });
  ASSERT_TRUE(run.load_text("pinch 400 300 100 200 4"));
  scene.run_frames(8);
  // The distance grows by (200 - 100) / 4 = 25 a frame. The fingers begin at 100, move four times,
  // and the Ended frame repeats 200, which makes six entries for four steps.
  EXPECT_EQ(dist, (std::vector<float>{100, 125, 150, 175, 200, 200}));
  EXPECT_TRUE(run.done());
}

TEST_F(RunnerFixture, AFailingCommandStopsTheScriptWithItsLine) {
  ScriptRunner run(scene, input, hooks);
  ASSERT_TRUE(run.load_text("message R Note one\n# comment\npress missing\nmessage R Note two\n", "bug.txt"));
  scene.run_frames(3);
  EXPECT_TRUE(run.failed());
  EXPECT_EQ(run.error(), "bug.txt:3: press missing: no interface object at 'missing'");
  // The error hook runs once with the same text as error(), even though more frames follow the
  // failure.
  EXPECT_EQ(errors, std::vector<std::string>{run.error()});
  EXPECT_EQ(log, std::vector<std::string>{"note one @1"});

  // A second runner, as the first has stopped on its error. Without a name given to load_text(),
  // errors start with "script".
  ScriptRunner other(scene, input, hooks);
  ASSERT_TRUE(other.load_text("message nobody Note x\n"));
  scene.run_frames(1);
  EXPECT_EQ(other.error(), "script:1: message: no active object is tagged 'nobody'");
  EXPECT_FALSE(other.load_file("/nonexistent/script.txt"));
  EXPECT_NE(other.error().find("cannot read"), std::string::npos);
}

TEST_F(RunnerFixture, AScriptGoesOnInARebuiltScene) {
  ScriptRunner run(scene, input, hooks);
  ASSERT_TRUE(run.load_text("message R Note before\ndrag 0 0 10 10 5\nmessage R Note after\n"));
  scene.run_frames(2);  // the drag is under way when the scene goes
  run.detach();
  scene.run_frames(3);  // nothing runs while detached

  Scene next;
  Input next_input;
  next.add_system(&next_input);
  std::vector<std::string> next_log;
  SceneObject* o = next.create("receiver");
  o->tag = "R";
  o->add<Log>()->out = &next_log;
  run.attach(next, next_input);
  next.run_frames(2);
  EXPECT_EQ(log, std::vector<std::string>{"note before @1"});
  // The drag is not taken up again: its fingers belonged to the old input. The script goes on with
  // the command after it, in the first frame of the new scene.
  EXPECT_EQ(next_log, std::vector<std::string>{"note after @1"});
  EXPECT_TRUE(run.done());
  // The runner was declared before the new scene and input and so outlives them; it has to let go
  // of them while they still exist.
  run.detach();
  next.remove_system(&next_input);
}

}  // namespace
}  // namespace gy
