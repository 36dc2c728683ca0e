// One playthrough on the shipped content: the switch into play, driving the starting car with the
// keyboard, and back to the editor with the machine as it was at the switch.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/game.h"
#include "editor/constructor.h"
#include "editor/library.h"
#include "editor/menus.h"
#include "editor/painter.h"
#include "editor/shop.h"
#include "model/catalogue/menu_image.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/services/services.h"
#include "platform/ui/ui_system.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

size_t count_named(SceneObject& o, const std::string& name) {
  size_t n = o.name == name && !o.removal_pending() ? 1 : 0;
  for (auto& c : o.children()) n += count_named(*c, name);
  return n;
}

}  // namespace

TEST(EditorPlay, PlayDriveAndBackToTheEditor) {
  const fs::path data = fs::temp_directory_path() / ("gy-editor-play-" + std::to_string(::getpid()));
  fs::remove_all(data);
  {
    GameOptions o;
    o.headless = true;
    o.data_dir = data;
    Game game(o);
    std::string why;
    ASSERT_TRUE(game.load_scene(&why)) << why;
    auto editor = [&] { return game.scene().find_component<constructor>(); };
    auto root = [&] { return game.scene().find_with_tag("Player"); };
    auto press = [&](const std::string& path) {
      std::string why;
      EXPECT_TRUE(game.ui().press(path, &why)) << path << ": " << why;
      game.frames(1);
    };
    game.frames(30);
    press("help_q/no");
    press("wats_new/ok");
    game.frames(120);
    ASSERT_EQ(editor()->state, "constructor");
    const size_t blocks = root()->get_all_in_children<menu_image>().size();
    ASSERT_GT(blocks, 4u) << "the starting car";

    // In removal, a tap on a steering wheel's tyre chooses the whole steering wheel.
    SceneObject* cam = game.scene().find_with_tag("MainCamera");
    cam->send("destr");
    ASSERT_EQ(editor()->state, "destroy");
    int tapped = 0;
    for (SceneObject* block : scene_index(*root())) {
      if (block->name != "rul_wheel") continue;
      SceneObject* tyre = block->find("owheel/axle/owheel");
      ASSERT_NE(tyre, nullptr);
      const Vec2 size = game.input().screen_size();
      const Vec3 p = Camera::main_of(game.scene())->world_to_screen_point(tyre->position(), int(size.x), int(size.y));
      const Vec2 at(p.x, size.y - p.y);
      if (editor()->pick(at) != tyre) continue;
      game.input().tap(at);
      game.frames(2);
      EXPECT_EQ(editor()->temp_obj.get(), block);
      ++tapped;
    }
    EXPECT_GT(tapped, 0) << "a steering tyre in view";
    cam->send("destr");
    game.frames(2);
    ASSERT_EQ(editor()->state, "constructor");

    press("constructor/play");
    ASSERT_EQ(editor()->state, "game");
    EXPECT_TRUE(fs::exists(game.services().data().saves() / "temp.rgm")) << "the working copy is written";
    EXPECT_FALSE(game.scene().find("GUI/constructor")->active_self());
    EXPECT_TRUE(game.scene().find("GUI/controls")->active_self());
    game.frames(1);
    EXPECT_EQ(count_named(*root(), "joint"), 0u) << "no anchors in play";
    EXPECT_FALSE(root()->get<RigidBody>()->is_kinematic);
    game.frames(60);  // it lands on its wheels

    // The up arrow drives forward while held.
    const Vec3 start = root()->position();
    game.input().key("up", true);
    game.frames(180);
    game.input().key("up", false);
    game.frames(1);
    EXPECT_FALSE(editor()->shop_part()->need_timer) << "the fuel drain stops with the key";
    EXPECT_GT(root()->position().z - start.z, 5.0f) << "the car drove forward";

    press("controls/editor");
    game.frames(200);
    ASSERT_EQ(editor()->state, "constructor") << "back in the editor";
    EXPECT_EQ(root()->get_all_in_children<menu_image>().size(), blocks) << "the machine as it was at the switch";
    EXPECT_LT(glm::length(root()->position() - Vec3(0, 1.2f, 0)), 0.01f);
    EXPECT_GT(count_named(*root(), "joint"), 0u);
  }
  fs::remove_all(data);
}
