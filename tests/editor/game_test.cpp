// The editor in the real game: the shipped content, played headless through the Input and the
// interface. With GEARYARD_EDITOR_SHOT=FILE.png and a display, it runs in a window and leaves a
// picture of the editor with the machine it built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/game.h"
#include "tests/support/shipped_game.h"
#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/menus.h"
#include "editor/painter.h"
#include "editor/shop.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/machine_capture.h"
#include "model/catalogue/menu_image.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/services.h"
#include "platform/ui/ui_system.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

// The shipped game; with GEARYARD_EDITOR_SHOT and a display it runs in a window.
GameOptions editor_options() {
  GameOptions o;
  const char* shot = std::getenv("GEARYARD_EDITOR_SHOT");
  o.headless = !(shot && std::getenv("DISPLAY"));
  return o;
}

struct GameRun : test_support::ShippedGame {
  explicit GameRun(const std::string& name) : ShippedGame("editor-" + name, editor_options()) {}

  Vec2 screen_of(Vec3 world) {
    const Vec2 size = game->input().screen_size();
    const Vec3 s = Camera::main_of(game->scene())->world_to_screen_point(world, int(size.x), int(size.y));
    return Vec2(s.x, size.y - s.y);
  }
  bool on_screen(Vec3 world) {
    const Vec2 size = game->input().screen_size();
    const Vec3 s = Camera::main_of(game->scene())->world_to_screen_point(world, int(size.x), int(size.y));
    return s.z > 0 && s.x > 0 && s.y > 0 && s.x < size.x && s.y < size.y;
  }
  // The anchors of the machine that a tap reaches (the pick at their screen point is them).
  std::vector<SceneObject*> reachable_anchors() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : scene_index(*root))
      if (o->name == "joint" && on_screen(o->position()) && editor->pick(screen_of(o->position())) == o) out.push_back(o);
    return out;
  }
};

}  // namespace

TEST(EditorGame, FirstStartBuildSaveAndListWithTheShippedContent) {
  GameRun run("first");
  ASSERT_NE(run.editor, nullptr);
  ASSERT_NE(run.root, nullptr);
  run.game->frames(30);
  ASSERT_EQ(run.editor->state, "help_q");
  ASSERT_TRUE(run.press("help_q/no"));
  // The notice of what is new covers the scene until it is closed.
  ASSERT_TRUE(run.press("wats_new/ok"));
  run.game->frames(120);
  ASSERT_EQ(run.editor->state, "constructor");
  const size_t default_blocks = run.editor->root_obj->get_all_in_children<menu_image>().size();
  EXPECT_GT(default_blocks, 0u) << "the built-in default machine";
  // Every block of the catalogue has a picture drawn from the block itself.
  for (const auto& t : run.game->scene().templates())
    if (auto* mi = t->get<menu_image>(); mi && !t->name.ends_with("_prewiev")) {
      auto pic = run.game->ui().sprites().find(mi->img);
      ASSERT_NE(pic, nullptr) << mi->img;
      size_t opaque = 0;
      for (size_t i = 3; i < pic->rgba.size(); i += 4) opaque += pic->rgba[i] == 255;
      EXPECT_GT(opaque, pic->rgba.size() / 4 / 10) << mi->img << " shows the block";
    }

  // Place boxes on reachable anchors by taps until three stand; every refusal is red.
  int placed = 0;
  for (int round = 0; round < 3 && placed < 3; ++round)
    for (SceneObject* anchor : run.reachable_anchors()) {
      if (placed >= 3) break;
      run.game->scene().find_with_tag(tag::MainCamera)->send(msg::SelectBlock, 0);
      run.game->input().tap(run.screen_of(anchor->position()));
      run.game->frames(14);
      ASSERT_NE(run.editor->prewiev_object.get(), nullptr) << "a tap on a reachable anchor shows the preview";
      if (!run.editor->can_create) {
        auto* r = run.editor->prewiev_object->get_in_children<MeshRenderer>();
        const Color c = r->shared_material()->visible_color();
        EXPECT_EQ(Vec3(c.r, c.g, c.b), Vec3(1, 0, 0));
        continue;
      }
      ASSERT_TRUE(run.press("constructor/build"));
      run.game->frames(2);
      ++placed;
      break;  // the machine changed: look for anchors again
    }
  EXPECT_EQ(placed, 3);
  EXPECT_EQ(run.editor->root_obj->get_all_in_children<menu_image>().size(), default_blocks + 3);

  // Save it under a typed name and find it in the load list with its picture.
  ASSERT_TRUE(run.press(ui_path::MenuButton));
  EXPECT_EQ(run.editor->state, "menu");
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::OpenSave, false);
  set_input_text(run.editor->library_part()->input.get(), "built by a test");
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::SaveNameEntered);
  run.game->frames(3);
  EXPECT_EQ(run.editor->state, "constructor");
  EXPECT_TRUE(fs::exists(run.data / "saves1" / "built by a test.rgm"));
  EXPECT_TRUE(fs::exists(run.data / "saves1" / "built by a test.jpg"));
  ASSERT_TRUE(run.press(ui_path::MenuButton));
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::OpenLoadList);
  EXPECT_EQ(run.editor->state, "load");
  ASSERT_EQ(run.editor->library_part()->buttons_scroll->child_count(), 1u);
  EXPECT_NE(picture_of(run.editor->library_part()->buttons_scroll->child(0)->find("Image")), nullptr);
  // A press on the entry loads it back, block by block.
  ASSERT_TRUE(run.press("load_gui/scroll/buttons/load_entry"));
  run.game->frames(240);
  EXPECT_EQ(run.editor->state, "constructor");
  EXPECT_EQ(run.editor->root_obj->get_all_in_children<menu_image>().size(), default_blocks + 3);
  // Its delete button removes the machine and its picture.
  ASSERT_TRUE(run.press(ui_path::MenuButton));
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::OpenLoadList);
  ASSERT_TRUE(run.press("load_gui/scroll/buttons/load_entry/delete"));
  run.game->frames(2);
  EXPECT_FALSE(fs::exists(run.data / "saves1" / "built by a test.rgm"));
  EXPECT_FALSE(fs::exists(run.data / "saves1" / "built by a test.jpg"));
  EXPECT_EQ(run.editor->library_part()->buttons_scroll->child_count(), 0u);
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::CancelLoad);
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::CloseMenu);
  run.game->frames(2);

  if (const char* shot = std::getenv("GEARYARD_EDITOR_SHOT")) {
    run.game->frames(30);
    std::string why;
    EXPECT_TRUE(run.game->screenshot(shot, &why)) << why;
    // The saved machine's picture beside it, to look at too.
    std::error_code ec;
    fs::copy_file(run.data / "saves1" / "built by a test.jpg", std::string(shot) + ".save.jpg",
                  fs::copy_options::overwrite_existing, ec);
  }
}

// Machine files find their blocks by position in the object list, so a template that gains or
// loses a sub-object moves every later block of every saved machine. The machines the game ships
// (the default car and the shared list's seeds) must load into exactly the list they were saved
// from.
TEST(EditorGame, ShippedMachinesLoadIntoTheListTheyWereSavedFrom) {
  std::vector<fs::path> files{fs::path(GEARYARD_SOURCE_DIR) / "content" / "temp.rgm"};
  for (const auto& e : fs::directory_iterator(fs::path(GEARYARD_SOURCE_DIR) / "tools" / "db" / "seed"))
    if (e.path().extension() == ".rgm") files.push_back(e.path());
  GameRun run("shipped");
  run.game->frames(30);
  ASSERT_TRUE(run.press("help_q/no"));
  ASSERT_TRUE(run.press("wats_new/ok"));
  run.game->frames(60);
  // Some seeds are built with the silver set (a player without it is asked to get it first).
  run.game->scene().find_with_tag(tag::MainCamera)->send(msg::UnlockSilver);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto saved = nrbf::read_machine_file(file);
    ASSERT_TRUE(saved.ok()) << saved.failure().message;
    fs::copy_file(file, run.data / "saves1" / "shipped.rgm", fs::copy_options::overwrite_existing);
    run.game->scene().find_with_tag(tag::MainCamera)->send(msg::Load, std::string("shipped"));
    run.game->frames(400);
    ASSERT_EQ(run.editor->state, "constructor");
    EXPECT_FALSE(run.editor->load_mech_error && run.editor->load_mech_error->active_self());
    const nrbf::machine now = capture_machine(*run.root, {}, nullptr);
    ASSERT_EQ(now.obj_count, saved->obj_count);
    for (int i = 0; i < now.obj_count; ++i) {
      const auto& a = (*saved->object_tupe)[static_cast<size_t>(i)];
      const auto& b = (*now.object_tupe)[static_cast<size_t>(i)];
      ASSERT_EQ(a ? *a : std::string("-"), b ? *b : std::string("-")) << "object " << i;
    }
  }
}
