// The whole game on the shipped content: headless in process and as the built executable, in a
// window on the test display (GEARYARD_TEST_DISPLAY, skipped without one), and played by scripts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/shipped_game.h"
#include "app/game.h"
#include "app/state_report.h"
#include "editor/constructor.h"
#include "machine/orbit_camera.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/input/script.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "model/catalogue/scene_names.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

GameOptions options_for(bool windowed) {
  GameOptions o;
  o.headless = !windowed;
  return o;
}

struct GameRun : test_support::ShippedGame {
  orbit_camera* rig = nullptr;

  GameRun(const std::string& name, bool windowed = false) : ShippedGame("app-" + name, options_for(windowed)) {
    rig = game->scene().find_component<orbit_camera>();
  }

  // Plays a script to its end in the running game, as --script does.
  void play(const std::string& text) {
    ScriptHooks hooks;
    std::string failure;
    hooks.on_error = [&](const std::string& m) { failure = m; };
    game->ui().connect_script(hooks);
    ScriptRunner runner(game->scene(), game->input(), hooks);
    ASSERT_TRUE(runner.load_text(text)) << runner.error();
    for (int i = 0; i < 20000 && !runner.done(); ++i) game->frame();
    ASSERT_TRUE(runner.done());
    ASSERT_FALSE(runner.failed()) << runner.error() << failure;
  }

  // The first start's notices, closed by a script as a player's recording would.
  void close_first_start_notices() {
    game->frames(30);
    ASSERT_EQ(editor->state, "help_q");
    ASSERT_NO_FATAL_FAILURE(play("press help_q/no\npress wats_new/ok\nwait 60\n"));
    ASSERT_EQ(editor->state, "constructor");
  }
};

fs::path temp_dir(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("gy-app-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(Game, HeadlessFirstFramesOnTheShippedContent) {
  GameRun run("headless");
  ASSERT_NE(run.editor, nullptr);
  ASSERT_NE(run.rig, nullptr);
  ASSERT_NE(run.root, nullptr);
  ASSERT_NE(run.game->scene().find_with_tag(tag::MainCamera), nullptr);
  EXPECT_TRUE(run.game->renderer().headless());
  run.game->frames(120);
  EXPECT_EQ(run.game->frame_count(), 120);
  EXPECT_EQ(run.game->renderer().stats().frames, 120);
  EXPECT_FALSE(run.game->services().quit_requested());
  EXPECT_EQ(run.editor->state, "help_q") << "the first start asks about help";
  std::string logged;
  // The services' fixed start lines are no fault.
  for (const std::string& line : run.game->services().log_lines)
    if (line != "Analitics Start" && line != "loaded") logged += line + "\n";
  EXPECT_EQ(logged, "") << "nothing went wrong";
}

// The shipped executable run headless in `dir` on one of the test scripts, with what it printed
// and the state reports among it.
struct ExeRun {
  int status = -1;
  std::string said;
  std::vector<nlohmann::json> reports;
};
ExeRun run_executable(const fs::path& dir, const std::string& script, const std::string& options = "") {
  const std::string cmd = "cd '" + dir.string() + "' && '" GEARYARD_GAME_EXE "' --headless --db-host 127.0.0.1:1 --data-dir '" +
                          (dir / "data").string() + "' --ntp-server '' --script '" GEARYARD_APP_TEST_DATA "/" + script + "'" +
                          options + " > out.txt 2>&1";
  ExeRun run;
  run.status = std::system(cmd.c_str());
  std::ifstream out(dir / "out.txt");
  std::string line;
  while (std::getline(out, line)) {
    run.said += line + "\n";
    if (line.rfind("report ", 0) == 0) run.reports.push_back(nlohmann::json::parse(line.substr(7)));
  }
  return run;
}

// --machine opens a machine file in the editor at start; one that is missing or cannot be read
// gives the notices of the library, over an empty machine that the editor goes on with.
TEST(Game, TheExecutableOpensAMachineFile) {
  const fs::path dir = temp_dir("open");
  const fs::path crane = fs::path(GEARYARD_SOURCE_DIR) / "tools/db/seed/Crane Truck.rgm";
  std::ofstream(dir / "broken.rgm") << "not a machine";
  struct Case {
    const char* what;
    std::string file;
    const char* notice;  // the window shown over the editor, or nothing
  };
  const Case cases[] = {{"a machine", crane.string(), nullptr},
                        {"a missing file", (dir / "gone.rgm").string(), "mes"},
                        {"a broken file", "broken.rgm", "mech_load_error"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "data");
    const ExeRun run = run_executable(dir, "open_machine.txt", " --machine '" + c.file + "'");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.said;
    if (!c.notice) {
      EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.said;
    }
    ASSERT_GE(run.reports.size(), 1u) << run.said;
    const auto& opened = run.reports[0];
    const auto& windows = opened["windows"];
    if (!c.notice) {
      EXPECT_EQ(opened["machine"]["blocks"], 12) << opened.dump();
      EXPECT_EQ(opened["state"], "constructor");
      ASSERT_EQ(run.reports.size(), 3u) << run.said;
      EXPECT_EQ(run.reports[1]["mode"], "play");
      EXPECT_EQ(run.reports[2]["machine"]["blocks"], 12) << "back from play with the machine opened";
    } else {
      EXPECT_NE(std::find(windows.begin(), windows.end(), c.notice), windows.end()) << windows.dump();
      EXPECT_EQ(opened["machine"]["blocks"], 0) << opened.dump();
    }
  }
  fs::remove_all(dir);
}

TEST(Game, TheExecutableRunsAScriptHeadless) {
  const fs::path dir = temp_dir("exe");
  const ExeRun run = run_executable(dir, "first_start.txt", " --frames 120 --screenshot last.png");
  const std::string& said = run.said;
  ASSERT_TRUE(WIFEXITED(run.status)) << said;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << said;
  for (const char* shot : {"script_shot.png", "last.png"})
    EXPECT_TRUE(fs::is_regular_file(dir / shot) && fs::file_size(dir / shot) > 0) << shot << "\n" << said;
  fs::remove_all(dir);
}

// The state report is how scripts check play on the shipped executable: the starting car is
// built, Play switches the mode, and holding the up key drives it several units along its
// heading, on the ground, in one piece; --report writes the last state when the game quits.
TEST(Game, TheStateReportFollowsADriveOfTheStartingCar) {
  const fs::path dir = temp_dir("report");
  ExeRun run = run_executable(dir, "drive_report.txt", " --report last.json");
  const std::string& said = run.said;
  std::vector<nlohmann::json>& reports = run.reports;
  ASSERT_TRUE(WIFEXITED(run.status)) << said;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << said;
  std::ifstream last_file(dir / "last.json");
  ASSERT_TRUE(last_file.good()) << "--report writes its file";
  reports.push_back(nlohmann::json::parse(last_file));
  ASSERT_EQ(reports.size(), 5u) << said;
  const auto& built = reports[0];
  EXPECT_EQ(built["mode"], "editor");
  EXPECT_GT(built["machine"]["blocks"].get<int>(), 4) << "the starting car is built";
  EXPECT_EQ(built["machine"]["bodies"], 1) << "in the editor the machine is one still body";
  EXPECT_EQ(built["windows"], nlohmann::json::array({"constructor", "recenter"}));
  const auto& started = reports[1];
  EXPECT_EQ(started["mode"], "play");
  EXPECT_EQ(started["windows"], nlohmann::json::array({"controls"}));
  EXPECT_GT(started["machine"]["bodies"].get<int>(), 1) << "the wheels turn on bodies of their own";
  EXPECT_EQ(started["machine"]["joints"].get<int>() + 1, started["machine"]["bodies"].get<int>()) << said;
  EXPECT_EQ(started["machine"]["blocks"], built["machine"]["blocks"]);
  auto at = [](const nlohmann::json& r) {
    const auto& p = r["machine"]["position"];
    return Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
  };
  const auto& driven = reports[2];
  const Vec3 moved = at(driven) - at(started);
  EXPECT_GT(glm::length(moved), 5.0f) << said;
  EXPECT_GT(driven["machine"]["speed"].get<float>(), 1.0f) << said;
  EXPECT_LT(driven["machine"]["height_above_ground"].get<float>(), 2.0f) << "it drives on the ground";
  EXPECT_TRUE(driven["machine"]["height_above_water"].is_null()) << "the meadow is dry";
  EXPECT_EQ(driven["machine"]["detached"], 0);
  // The heading is the direction the car faces; driving forward or backward keeps to that line.
  const float heading = glm::radians(driven["machine"]["heading"].get<float>());
  const Vec3 facing(std::sin(heading), 0, std::cos(heading));
  EXPECT_GT(std::abs(glm::dot(glm::normalize(Vec3(moved.x, 0, moved.z)), facing)), 0.9f) << said;
  EXPECT_EQ(reports[4]["mode"], "play") << "the last state, written on quit";
  fs::remove_all(dir);
}

// JSON has no NaN: a number that is not finite is written as null, so a reader (the screening of
// shared machines) sees a broken machine, never a plausible 0; finite ones keep three decimals.
TEST(Game, TheStateReportWritesANumberThatIsNotFiniteAsNull) {
  const std::pair<double, const char*> cases[] = {{NAN, "null"},      {INFINITY, "null"}, {-INFINITY, "null"},
                                                  {1.23456, "1.235"}, {-2.0, "-2.0"},     {0.0, "0.0"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(report_number(v), text) << v;
}

// Pixel checks. The picture is RGB, top row first; interface rectangles have y up.
namespace {

// Whether a pixel is the colour `c` lit by some amount: a multiple of it within a few percent.
bool lit_shade_of(const uint8_t* p, Color c) {
  const Vec3 px(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f), col(c.r, c.g, c.b);
  const float k = glm::dot(px, col) / glm::dot(col, col);
  return k > 0.3f && k < 1.6f && glm::length(px - k * col) < 0.06f * std::max(glm::length(px), 0.1f);
}

// Pixels of the box (centre, half size) that are a shade of one of the colours.
int count_shades(const Image& shot, Vec2 centre, int half, const std::vector<Color>& colours) {
  int n = 0;
  for (int y = std::max(0, int(centre.y) - half); y < std::min(shot.h, int(centre.y) + half); ++y)
    for (int x = std::max(0, int(centre.x) - half); x < std::min(shot.w, int(centre.x) + half); ++x)
      for (const Color& c : colours)
        if (lit_shade_of(shot.at(x, y), c)) {
          ++n;
          break;
        }
  return n;
}

// Whether a pixel can be the colour `c` with its alpha drawn over any background.
bool blended_over_anything(const uint8_t* p, Color c) {
  for (int i = 0; i < 3; ++i) {
    const float v = (&c.r)[i] * c.a * 255.0f;
    if (p[i] < v - 3 || p[i] > v + (1 - c.a) * 255.0f + 3) return false;
  }
  return true;
}

}  // namespace

TEST(Game, AWindowShowsTheMachineAndTheEditorPanel) {
  const char* display = std::getenv("GEARYARD_TEST_DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no test display (GEARYARD_TEST_DISPLAY)";
  setenv("DISPLAY", display, 1);
  GameRun run("window", true);
  ASSERT_FALSE(run.game->renderer().headless()) << "a window on " << display;
  ASSERT_NE(run.root, nullptr);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  run.game->frames(30);
  const Image shot = run.game->renderer().capture();
  ASSERT_EQ(shot.w, run.game->renderer().width());
  ASSERT_EQ(shot.h, run.game->renderer().height());
  if (const char* keep = std::getenv("GEARYARD_APP_SHOT")) run.game->screenshot(keep);

  // The machine: its blocks' colours, shaded, around the middle of the picture where the camera
  // looks at it; gone from there once the machine is hidden.
  std::vector<Color> colours;
  for (MeshRenderer* r : run.root->get_all_in_children<MeshRenderer>()) colours.push_back(r->shared_material()->color);
  ASSERT_GT(colours.size(), 1u) << "the default machine's blocks";
  const Vec3 at = Camera::main_of(run.game->scene())->world_to_screen_point(run.root->position(), shot.w, shot.h);
  EXPECT_LT(glm::distance(Vec2(at), Vec2(shot.w / 2, shot.h / 2)), shot.h / 8.0f) << "the machine is in the middle";
  const int half = shot.h / 8;
  const int machine = count_shades(shot, Vec2(at), half, colours);
  EXPECT_GT(machine, half * half / 2) << "a good share of the middle is the machine's colours";
  run.root->set_active(false);
  const int without = count_shades(run.game->renderer().capture(), Vec2(at), half, colours);
  run.root->set_active(true);
  EXPECT_LT(without, machine / 10) << "the colours were the machine's, not the ground's";

  // The parts palette: its panel at its anchored place in the top-left corner, and the panel's
  // colour where none of its children draws over it (the rounded corners left out).
  SceneObject* panel = run.game->ui().root()->find("constructor/elements");
  ASSERT_NE(panel, nullptr);
  const auto* rect = panel->get<ui::UiRect>();
  const auto* image = panel->get<ui::Image>();
  ASSERT_TRUE(rect && image && rect->laid_out());
  const float scale = run.game->ui().scale_of(panel);
  const ui::Rect r = rect->rect();
  EXPECT_NEAR(r.min.x, rect->anchored_position.x * scale, 1);
  EXPECT_NEAR(r.max().y, shot.h + rect->anchored_position.y * scale, 1);
  std::vector<ui::Rect> covered;
  for (const ui::Image* i : panel->get_all_in_children<ui::Image>())
    if (i != image && i->obj().active_in_hierarchy())
      if (const auto* ir = i->obj().get<ui::UiRect>()) covered.push_back(ir->rect());
  const float inset = image->corner_radius * scale + 2;
  int sampled = 0, matching = 0;
  std::string misses;
  for (float y = r.min.y + 2; y < r.max().y - 2; y += 3)
    for (float x = r.min.x + 2; x < r.max().x - 2; x += 3) {
      const bool in_corner = (x < r.min.x + inset || x > r.max().x - inset) && (y < r.min.y + inset || y > r.max().y - inset);
      bool under_child = false;
      for (const ui::Rect& c : covered)
        if (x > c.min.x - 2 && x < c.max().x + 2 && y > c.min.y - 2 && y < c.max().y + 2) under_child = true;
      if (in_corner || under_child) continue;
      ++sampled;
      const uint8_t* p = shot.at(int(x), shot.h - 1 - int(y));
      if (blended_over_anything(p, image->color))
        ++matching;
      else if (misses.size() < 200)
        misses += " (" + std::to_string(int(x)) + "," + std::to_string(int(y)) + ")=" + std::to_string(p[0]) + "," +
                  std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
  EXPECT_GT(sampled, 100);
  EXPECT_EQ(matching, sampled) << misses;
}

// Dragging and pinching far past the camera's limits, each way in turn: the view turns and zooms
// to its bounds and no further. (Scripts have no mouse wheel; the camera's own tests cover it.)
TEST(Game, ScriptedOrbitAndZoomStayWithinTheCameraBounds) {
  GameRun run("orbit");
  ASSERT_NE(run.rig, nullptr);
  orbit_camera& rig = *run.rig;
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  ASSERT_LT(rig.min_angle, rig.max_angle);
  ASSERT_LT(rig.min_dist, rig.max_dist);
  // Fingers in the open middle of the screen (y up), clear of the panels; each row but the
  // sideways one moves its quantity several times its whole range.
  struct Step {
    const char* what;
    const char* script;
    int quantity;  // 0 angle.x, 1 angle.y, 2 dist.z
    float end;
    bool ground_first = false;  // the ground stops the camera before it gets there
  };
  const float sideways = 400 * rig.speed_rot * 0.5f;  // a finger turns half as fast as the mouse
  const Step steps[] = {
      {"drag up", "drag 640 120 640 520 20\ndrag 640 120 640 520 20\ndrag 640 120 640 520 20\n", 0, rig.max_angle,
       true},
      {"drag down", "drag 640 520 640 120 20\ndrag 640 520 640 120 20\ndrag 640 520 640 120 20\n", 0, rig.min_angle},
      {"drag sideways", "drag 440 300 840 300 20\n", 1, rig.angle.y + sideways},
      {"pinch out", "pinch 640 300 100 600 1200\n", 2, rig.min_dist},
      {"pinch in", "pinch 640 300 600 100 1800\n", 2, rig.max_dist},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const float before = Vec3(rig.angle.x, rig.angle.y, rig.dist.z)[step.quantity];
    ASSERT_GT(std::abs(step.end - before), 5.0f);
    ASSERT_NO_FATAL_FAILURE(run.play(step.script));
    if (step.ground_first) {
      // Looking up from below the machine would put the camera under the meadow.
      EXPECT_LT(rig.angle.x, step.end);
      EXPECT_GT(rig.angle.x, 0);
      float ground = 0;
      ASSERT_TRUE(camera_ground_height(run.game->scene(), rig.cam->position(), ground));
      EXPECT_GE(rig.cam->position().y, ground + kGroundClearance - 0.01f);
    } else {
      EXPECT_NEAR(Vec3(rig.angle.x, rig.angle.y, rig.dist.z)[step.quantity], step.end, 0.01f);
    }
    EXPECT_GE(rig.angle.x, rig.min_angle);
    EXPECT_LE(rig.angle.x, rig.max_angle);
    EXPECT_GE(rig.dist.z, rig.min_dist);
    EXPECT_LE(rig.dist.z, rig.max_dist);
    ASSERT_NE(rig.cam.get(), nullptr);
    EXPECT_FLOAT_EQ(rig.cam->local_position().z, rig.dist.z) << "the camera sits at the distance";
  }
}

// The executable after the two dead ends of a new player: the editor state and the windows of
// its reports say the way back works.
TEST(Game, TheExecutableFindsItsWayBackFromNoticesAndTheSharedList) {
  const fs::path dir = temp_dir("deadends");
  const ExeRun run = run_executable(dir, "dead_ends.txt");
  const std::string& said = run.said;
  const std::vector<nlohmann::json>& reports = run.reports;
  ASSERT_TRUE(WIFEXITED(run.status)) << said;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << said;
  ASSERT_EQ(reports.size(), 3u) << said;
  EXPECT_EQ(reports[0]["state"], "destroy") << "the editor's buttons answer after the notice";
  auto has = [](const nlohmann::json& r, const char* w) {
    for (const auto& x : r["windows"]) if (x == w) return true;
    return false;
  };
  EXPECT_EQ(reports[1]["state"], "user_mechs");
  EXPECT_TRUE(has(reports[1], "connect_error")) << reports[1]["windows"].dump();
  EXPECT_EQ(reports[2]["state"], "constructor");
  EXPECT_TRUE(has(reports[2], "constructor")) << reports[2]["windows"].dump();
  fs::remove_all(dir);
}

// A script that fails ends the game with status 1, headless and in a window, with no frame limit.
TEST(Game, AFailingPressEndsTheGameWithStatusOne) {
  const fs::path dir = temp_dir("fail");
  { std::ofstream(dir / "bad.txt") << "wait 40\npress help_q/no\npress no/such/button\nwait 100000\n"; }
  std::vector<std::string> modes = {"--headless"};
  const char* display = std::getenv("GEARYARD_TEST_DISPLAY");
  if (display && *display) modes.push_back("");  // in a window on the test display
  for (const std::string& mode : modes) {
    SCOPED_TRACE(mode.empty() ? "window" : mode);
    fs::remove_all(dir / "data");
    const std::string env = mode.empty() ? "DISPLAY='" + std::string(display) + "' " : "";
    const std::string cmd = "cd '" + dir.string() + "' && " + env + "timeout 60 '" GEARYARD_GAME_EXE "' " + mode +
                            " --data-dir '" + (dir / "data").string() + "' --script bad.txt > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream out(dir / "out.txt");
    const std::string said((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("bad.txt:3: press no/such/button"), std::string::npos) << said;
  }
  fs::remove_all(dir);
}

TEST(Game, AScriptGoesOnWhenTheSceneIsRebuilt) {
  const fs::path dir = temp_dir("reload");
  { std::ofstream(dir / "s.txt") << "wait 40\npress help_q/no\nwait 5\n"; }
  GameOptions o;
  o.headless = true;
  o.data_dir = dir / "data";
  o.script = (dir / "s.txt").string();
  Game game(o);
  ASSERT_TRUE(game.load_scene());
  game.frames(10);
  game.request_reload();  // as leaving play does
  game.frames(1);
  const Scene* rebuilt = &game.scene();
  game.frames(80);
  EXPECT_EQ(&game.scene(), rebuilt);
  auto* editor = game.scene().find_component<constructor>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->state, "constructor") << "the script's presses reached the rebuilt scene";
  std::string logged;
  for (const std::string& line : game.services().log_lines)
    if (line != "Analitics Start" && line != "loaded") logged += line + "\n";  // the services' fixed lines
  EXPECT_EQ(logged, "");
  fs::remove_all(dir);
}
