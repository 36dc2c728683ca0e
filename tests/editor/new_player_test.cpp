// The editor as a new player meets it: the shipped content, played by the game's own scripts,
// for the dead ends and wrong pictures that a first try runs into.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/game.h"
#include "editor/constructor.h"
#include "model/catalogue/menu_image.h"
#include "machine/orbit_camera.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/input/script.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"
#include "tests/support/shipped_game.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;

namespace {

struct Player : test_support::ShippedGame {
  explicit Player(const std::string& name, GameOptions o = headless()) : ShippedGame("newplayer-" + name, o) {}

  // Plays a script to its end, as --script does; the error of a failing command, or "".
  std::string play(const std::string& text, const std::function<void()>& each_frame = {}) {
    ScriptHooks hooks;
    std::string failure;
    hooks.on_error = [&](const std::string& m) { failure = m; };
    game->ui().connect_script(hooks);
    ScriptRunner runner(game->scene(), game->input(), hooks);
    if (!runner.load_text(text)) return runner.error();
    for (int i = 0; i < 20000 && !runner.done(); ++i) {
      game->frame();
      if (each_frame) each_frame();
    }
    return runner.failed() ? runner.error() : "";
  }

  size_t blocks() const { return root->get_all_in_children<menu_image>().size(); }
};

// A point of a template's part in the template root's frame.
Vec3 in_root(const SceneObject& root, const SceneObject& part, Vec3 p) {
  return root.inverse_transform_point(part.transform_point(p));
}

}  // namespace

// Every part a block draws lies inside the trigger volumes of its preview (down to the face it
// stands on, which parts may reach into by design), so an overlap anywhere on the block refuses it.
TEST(NewPlayer, PreviewTriggersCoverTheWholeBlock) {
  Player run("cover");
  constexpr float kFloor = -0.5f, kSlack = 0.08f;  // the triggers stand 0.05 inside the surface
  int previews = 0;
  for (const auto& t : run.game->scene().templates()) {
    const auto* mi = t->get<menu_image>();
    if (!mi || !mi->obj_prewiev) continue;
    const SceneObject& block = *t;
    const SceneObject& preview = *mi->obj_prewiev;
    ++previews;
    std::vector<Bounds> triggers;
    for (Collider* c : preview.get_all_in_children<Collider>()) {
      if (!c->is_trigger) continue;
      Bounds b;
      if (auto* m = dynamic_cast<MeshCollider*>(c))
        for (Vec3 v : m->vertices) b.encapsulate(in_root(preview, *c->object(), v));
      else if (auto* box = dynamic_cast<BoxCollider*>(c))
        for (int i = 0; i < 8; ++i) {
          const Vec3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
          b.encapsulate(in_root(preview, *c->object(), box->center + corner * box->size));
        }
      triggers.push_back(b);
    }
    ASSERT_FALSE(triggers.empty()) << preview.name;
    for (MeshFilter* f : block.get_all_in_children<MeshFilter>()) {
      if (f->object()->name == "joint" || !f->mesh()) continue;
      Bounds part;
      for (Vec3 v : f->mesh()->positions) {
        Vec3 p = in_root(block, *f->object(), v);
        p.y = std::max(p.y, kFloor);
        part.encapsulate(p);
      }
      bool covered = false;
      for (const Bounds& b : triggers)
        covered |= Bounds{b.min - kSlack, b.max + kSlack}.contains(part.min) &&
                   Bounds{b.min - kSlack, b.max + kSlack}.contains(part.max);
      EXPECT_TRUE(covered) << block.name << ": part " << f->object()->name << " spans (" << part.min.x << ", "
                           << part.min.y << ", " << part.min.z << ") to (" << part.max.x << ", " << part.max.y
                           << ", " << part.max.z << ") outside the preview's triggers";
    }
  }
  EXPECT_EQ(previews, 44);
}

// The plank is 0.3 high: a block on its top anchor stands on its top face, not 0.7 above it.
TEST(NewPlayer, ABlockOnAPlankStandsOnIt) {
  Player run("plank");
  SceneObject* plank = nullptr;
  for (const auto& t : run.game->scene().templates())
    if (t->name == "plank") plank = t.get();
  ASSERT_NE(plank, nullptr);
  float top = -1e9f;
  for (Vec3 v : plank->get<MeshFilter>()->mesh()->positions) top = std::max(top, v.y);
  bool found = false;
  for (const auto& c : plank->children())
    if (c->name == "joint" && c->local_rotation() == identity_quat()) {
      found = true;
      EXPECT_NEAR(c->local_position().y - 0.5f, top, 1e-3f) << "the floor of the block above is the plank's top";
    }
  EXPECT_TRUE(found);
}

// A wheel's preview beside another wheel overlaps its tyre: it turns red and nothing is built.
// On an anchor with room the same wheel is built.
TEST(NewPlayer, AWheelThroughAWheelIsRefused) {
  Player run("wheels");
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  const size_t before = run.blocks();
  // The anchor at (583, 281) is beside a back wheel of the default car.
  ASSERT_EQ(run.play("message MainCamera Changeobj 4\ntap 583 281\nwait 8\npress constructor/build\nwait 2\n"), "");
  EXPECT_EQ(run.blocks(), before) << "nothing was built through the wheel";
  ASSERT_TRUE(run.editor->prewiev_object) << "the preview stays, refused";
  EXPECT_FALSE(run.editor->can_create) << "the preview overlaps a tyre";
  ASSERT_NE(run.editor->temp_hit_obj.get(), nullptr);
  EXPECT_EQ(run.editor->temp_hit_obj->parent(), run.root) << "the root's side anchor between the two wheels";
}

// A working copy with a NaN position does not load: the notice says the machine is unreadable,
// and the next start of play writes a sound working copy instead of the NaN again.
TEST(NewPlayer, AMachineWithNonFiniteNumbersIsAReadFailure) {
  Player run("nan");
  auto m = nrbf::read_machine_file(GEARYARD_SOURCE_DIR "/content/temp.rgm");
  ASSERT_TRUE(m) << m.message();
  (*m->obj_pos_x)[6] = std::nanf("");
  const auto bytes = nrbf::write_machine(*m);
  std::filesystem::create_directories(run.data / "saves1");
  std::ofstream(run.data / "saves1" / "temp.rgm", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  SceneObject* notice = run.gui->find("mech_load_error");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->active_in_hierarchy()) << "the unreadable machine is reported";
  for (SceneObject* o : scene_index(*run.root)) EXPECT_TRUE(std::isfinite(o->position().x)) << o->name;
  EXPECT_EQ(run.blocks(), 0u) << "an empty machine remains";
  ASSERT_EQ(run.play("press mech_load_error/ok\nwait 2\npress constructor/play\nwait 5\n"), "");
  auto saved = nrbf::read_machine_file(run.data / "saves1" / "temp.rgm");
  EXPECT_TRUE(saved) << "the working copy reads back: " << saved.message();
}

// With GEARYARD_PREVIEW_SHOTS=DIR and a display: pictures of an accepted and a refused preview,
// seen from above (grass behind them) and from the side (the machine behind them), to look at.
TEST(NewPlayer, PreviewPictures) {
  const char* dir = std::getenv("GEARYARD_PREVIEW_SHOTS");
  if (!dir || !std::getenv("DISPLAY")) GTEST_SKIP() << "set GEARYARD_PREVIEW_SHOTS and DISPLAY";
  GameOptions windowed;
  Player run("shots", windowed);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  auto* rig = run.game->scene().find_component<orbit_camera>();
  ASSERT_NE(rig, nullptr);
  auto anchor_at = [&](Vec3 p) -> SceneObject* {
    for (SceneObject* o : scene_index(*run.root))
      if (o->name == "joint" && glm::length(o->position() - p) < 0.01f) return o;
    return nullptr;
  };
  const Vec3 root = run.root->position();
  struct Shot {
    const char* file;
    Vec3 anchor;  // from the root
    float pitch, yaw;
    bool accepted;
  } shots[] = {
      {"accepted_grass.png", {0, 0, 2}, -75, 20, true},     // a wheel on the nose, from above
      {"refused_grass.png", {1, 0, 0}, -75, 20, false},     // a wheel between two wheels, from above
      {"accepted_machine.png", {0, 0, 2}, -10, 20, true},   // the same from the front, the machine behind
      {"refused_machine.png", {1, 0, 0}, -10, 90, false},   // from its side, the machine behind
  };
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.file);
    run.game->scene().find_with_tag(tag::MainCamera)->send(msg::SelectBlock, 4);
    SceneObject* a = anchor_at(root + s.anchor);
    ASSERT_NE(a, nullptr);
    rig->angle = Vec3(s.pitch, s.yaw, 0);
    rig->dist.z = 7;
    run.editor->show_preview_on(a);
    run.game->frames(20);
    EXPECT_EQ(run.editor->can_create, s.accepted);
    std::string why;
    EXPECT_TRUE(run.game->screenshot((std::filesystem::path(dir) / s.file).string(), &why)) << why;
  }
}

// The follow camera stays behind a driving car, whatever its speed, and the keys drive as seen
// on the screen: up drives away from the camera, left turns to the screen's left.
TEST(NewPlayer, TheFollowCameraStaysBehindAndTheKeysDriveAsSeen) {
  Player run("drive");
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  ASSERT_TRUE(run.press(ui_path::PlayButton));
  ASSERT_EQ(run.editor->state, "game");
  SceneObject* cam = Camera::main_of(run.game->scene())->object();
  SceneObject* car = run.game->scene().find_with_tag(tag::Machine);
  auto flat = [](Vec3 v) { return Vec3(v.x, 0, v.z); };
  run.game->frames(180);  // it lands, and the camera settles
  const Vec3 rest = car->position(), cam_rest = cam->position();
  EXPECT_LT(glm::dot(flat(cam_rest - rest), flat(car->forward())), 0) << "at rest, behind the car";

  Input& in = run.game->input();
  in.key("up", true);
  Vec3 prev = car->position();
  int flips = 0, moving = 0;
  for (int i = 0; i < 420; ++i) {
    if (i == 300) in.key("up", false);  // and it rolls out
    run.game->frames(1);
    const Vec3 now = car->position();
    const Vec3 v = flat(now - prev) * 60.0f;
    prev = now;
    if (glm::length(v) < 1 || i < 60) continue;
    ++moving;
    if (glm::dot(flat(cam->position() - now), v) > 0) ++flips;
  }
  EXPECT_GT(moving, 100);
  EXPECT_EQ(flips, 0) << "frames with the camera in front of the moving car";
  EXPECT_GT(glm::dot(flat(car->position() - rest), flat(rest - cam_rest)), 3) << "up drove away from the camera";

  // Driving on, the left key turns the car to the left of the screen.
  const Vec3 right = flat(cam->rotation() * Vec3(1, 0, 0));
  in.key("w", true);
  run.game->frames(120);
  in.key("a", true);
  Vec3 before = car->position();
  run.game->frames(90);
  const Vec3 heading = glm::normalize(flat(car->position() - before));
  in.key("a", false);
  in.key("w", false);
  run.game->frames(1);
  EXPECT_LT(glm::dot(heading, glm::normalize(right)), -0.1f) << "the car went to the screen's left";
}

// However fast the finger, the editor camera stays above the ground under it.
TEST(NewPlayer, AQuickSwipeKeepsTheCameraAboveTheGround) {
  Player run("swipe");
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  SceneObject* cam = Camera::main_of(run.game->scene())->object();
  float lowest = 1e9f;
  int unseen = 0;
  auto check = [&] {
    float ground = 0;
    if (camera_ground_height(run.game->scene(), cam->position(), ground))
      lowest = std::min(lowest, cam->position().y - ground);
    else
      ++unseen;
  };
  for (const char* swipe : {"drag 800 200 800 600 40\nwait 10\n", "drag 800 100 800 700 5\nwait 10\n",
                            "pinch 640 400 600 100 120\ndrag 640 100 640 700 3\nwait 10\n"}) {
    SCOPED_TRACE(swipe);
    ASSERT_EQ(run.play(swipe, check), "");
    EXPECT_GE(lowest, kGroundClearance - 0.01f) << "the camera went under the ground";
    EXPECT_EQ(unseen, 0) << "frames without ground under the camera";
  }
}

// Quick presses of one key in a script each count, and the next command sees them all.
TEST(NewPlayer, EveryBackspaceOfAScriptDeletesACharacter) {
  Player run("backspace");
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  ASSERT_EQ(run.play("press constructor/menu\npress menu_window/save\nwait 2\n"), "");
  ui::InputField* field = run.game->ui().focused();
  ASSERT_NE(field, nullptr) << "the save dialog's name field has the focus";
  field->set_text("abcdefghij");
  std::string script;
  for (int i = 0; i < 7; ++i) script += "key backspace down\nkey backspace up\n";
  std::string seen;
  ScriptHooks hooks;
  hooks.quit = [&] { seen = field->text; };
  run.game->ui().connect_script(hooks);
  ScriptRunner runner(run.game->scene(), run.game->input(), hooks);
  ASSERT_TRUE(runner.load_text(script + "quit\n"));
  for (int i = 0; i < 200 && !runner.done(); ++i) run.game->frame();
  EXPECT_EQ(seen, "abc") << "seven presses, seven characters, before the next command";
}


// The playthroughs of the two dead ends: after each the editor answers again.
TEST(NewPlayer, NoticesAndTheSharedListLeadBackToTheEditor) {
  Player run("deadends");
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  auto shown = [&](const char* path) {
    SceneObject* o = run.gui->find(path);
    return o && o->active_in_hierarchy();
  };
  // A downloaded machine loaded a second time is gone: the notice, then the editor works.
  ASSERT_EQ(run.play("message MainCamera Loading nosuch\nwait 10\npress mes/ok\npress constructor/destroy\n"), "");
  EXPECT_EQ(run.editor->state, "destroy") << "the mode button answers";
  ASSERT_EQ(run.play("press constructor/destroy\nmessage MainCamera Changeobj 1\nwait 2\n"), "");
  EXPECT_EQ(run.editor->state, "constructor");
  EXPECT_EQ(run.editor->obj_index, 1) << "the palette answers";
  // The same notice from an empty load list goes back to the menu it stands over.
  ASSERT_EQ(run.play("press constructor/menu\npress menu_window/load\nwait 2\n"), "");
  ASSERT_EQ(run.editor->state, "mes");
  ASSERT_EQ(run.play("press mes/ok\n"), "");
  EXPECT_EQ(run.editor->state, "menu");
  EXPECT_TRUE(shown("menu_window"));
  // The shared list when its database cannot be reached: the splash, then the connection error,
  // and its button leads back to the menu.
  ASSERT_EQ(run.play("press menu_window/shared\nwait 30\n"), "");
  EXPECT_TRUE(shown("loading_splash"));
  // The refusal comes over the network, in real time; headless frames run faster than that.
  for (int i = 0; i < 300 && !shown("connect_error"); ++i) {
    ASSERT_EQ(run.play("wait 10\n"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(shown("connect_error"));
  EXPECT_FALSE(shown("loading_splash"));
  EXPECT_FALSE(shown("users_mechs"));
  EXPECT_EQ(run.editor->state, "user_mechs");
  ASSERT_EQ(run.play("press connect_error/ok\nwait 2\n"), "");
  EXPECT_EQ(run.editor->state, "menu");
  EXPECT_TRUE(shown("menu_window"));
  EXPECT_FALSE(shown("connect_error"));
  ASSERT_EQ(run.play("press menu_window/close\n"), "");
  EXPECT_EQ(run.editor->state, "constructor");
  EXPECT_TRUE(shown("constructor"));
}

// The smaller dead ends: what each control shows or says now.
TEST(NewPlayer, EveryControlSaysWhatItDoes) {
  Player run("small");
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  auto shown = [&](const char* path) {
    SceneObject* o = run.gui->find(path);
    return o && o->active_in_hierarchy();
  };
  auto text_of = [&](const char* path) {
    SceneObject* o = run.gui->find(path);
    auto* t = o ? o->get<ui::Text>() : nullptr;
    return t ? t->text : std::string("?");
  };
  // Removal mode hides every turn button, and its hint names the button that erases.
  ASSERT_EQ(run.play("press constructor/destroy\n"), "");
  for (const char* turn : {"constructor/rot", "constructor/rot_ten", "constructor/rot_y"}) EXPECT_FALSE(shown(turn)) << turn;
  EXPECT_NE(text_of("constructor/del_help/Text").find(text_of("constructor/build/Text")), std::string::npos)
      << text_of("constructor/del_help/Text") << " / " << text_of("constructor/build/Text");
  ASSERT_EQ(run.play("press constructor/destroy\n"), "");
  // Build before a preview stands on an anchor says what to do first.
  ASSERT_EQ(run.play("press constructor/build\n"), "");
  EXPECT_TRUE(shown("constructor/place_help"));
  // Removal's hint takes its place at once, not under it.
  ASSERT_EQ(run.play("press constructor/destroy\n"), "");
  EXPECT_FALSE(shown("constructor/place_help"));
  EXPECT_TRUE(shown("constructor/del_help"));
  ASSERT_EQ(run.play("press constructor/destroy\n"), "");
  // The unlock question names the block and its price.
  ASSERT_EQ(run.play("message MainCamera Changeobj 2\n"), "");  // the metal box, 60
  ASSERT_EQ(run.editor->state, "true_bai_item");
  const std::string question = text_of("constructor/true_bay_element/message");
  EXPECT_NE(question.find("60"), std::string::npos) << question;
  EXPECT_NE(question.find(run.editor->unit_name(2)), std::string::npos) << question;
  ASSERT_EQ(run.play("press constructor/true_bay_element/no\n"), "");
  // The shop's offers without the rewarded-offer service say that none can be shown.
  ASSERT_EQ(run.play("press constructor/money\npress constructor/shop/m100\n"), "");
  EXPECT_TRUE(shown("has_not_ad"));
  ASSERT_EQ(run.play("press has_not_ad/ok\npress constructor/shop/close\n"), "");
  EXPECT_EQ(run.editor->state, "constructor");
  // A foreign machine's notice can take the foreign blocks away.
  for (SceneObject* o : scene_index(*run.root))
    if (auto* mi = o->get<menu_image>()) mi->block_id = "another device";
  run.editor->can_build_ban = true;
  run.editor->BuildNatification();
  ASSERT_TRUE(shown("constructor/build_1"));
  ASSERT_EQ(run.play("press constructor/build_1/remove\nwait 2\n"), "");
  EXPECT_EQ(run.blocks(), 0u);
  EXPECT_EQ(run.editor->state, "constructor");
  // In play: a held drive button shows it is held; the lamp button switches the lamps.
  ASSERT_EQ(run.play("message MainCamera Loading temp\nwait 30\npress constructor/play\nwait 5\n"), "");
  ASSERT_EQ(run.editor->state, "game");
  SceneObject* go = run.gui->find("controls/forward");
  ASSERT_NE(go, nullptr);
  const Color idle = go->get<ui::Image>()->draw_color();
  run.game->ui().layout();
  const Vec2 at = go->get<ui::UiRect>()->rect().center();
  run.game->input().touch_begin(0, at);
  run.game->frames(2);
  const Color held = go->get<ui::Image>()->draw_color();
  run.game->input().touch_end(0, at);
  run.game->frames(2);
  EXPECT_GT(std::abs(held.b - idle.b) + std::abs(held.r - idle.r), 0.2f) << "the held button looks different";
  ASSERT_EQ(run.play("press controls/fari\n"), "");
  EXPECT_FALSE(shown("not_yet"));
  EXPECT_FALSE(run.editor->fari_state) << "the lamps were on; the button puts them off";
}

// A player who opens a window while the starting machine is still arriving block by block keeps
// it: the end of the load does not put the editor back to building under the open save dialog
// (whose Save then did nothing) or close the menu in the player's face.
TEST(NewPlayer, AWindowOpenedWhileTheMachineLoadsStaysOpenAndWorks) {
  Player run("earlysave");
  ASSERT_EQ(run.play("wait 30\npress help_q/no\npress wats_new/ok\npress constructor/menu\npress menu_window/save\n"), "");
  const size_t arrived = run.blocks();
  ASSERT_EQ(run.play("wait 300\n"), "");
  ASSERT_GT(run.blocks(), arrived) << "the save dialog opened while the starting car was arriving";
  EXPECT_EQ(run.editor->state, "save") << "the save dialog is still the editor's state";
  ASSERT_EQ(run.play("type early bird\nwait 10\n"), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(run.data / "saves1" / "early bird.rgm"));
  EXPECT_EQ(run.editor->state, "constructor");
  // The menu opened during the load stays open too, and closes as usual.
  ASSERT_EQ(run.play("message MainCamera Loading temp\npress constructor/menu\nwait 300\n"), "");
  EXPECT_EQ(run.editor->state, "menu");
  ASSERT_EQ(run.play("press menu_window/close\n"), "");
  EXPECT_EQ(run.editor->state, "constructor");
}
