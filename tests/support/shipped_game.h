#pragma once
// The real game on the shipped content in a data folder of its own, for tests that play it as a
// player does. Headless unless the options say otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"
#include "editor/constructor.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_system.h"

namespace gy::test_support {

struct ShippedGame {
  std::filesystem::path data;
  std::unique_ptr<Game> game;
  constructor* editor = nullptr;
  SceneObject* root = nullptr;  // the root body, tagged "Player"
  SceneObject* gui = nullptr;   // the interface root, tagged "GUI"

  // `name` keeps the data folders of tests running at once apart.
  explicit ShippedGame(const std::string& name, GameOptions options = headless()) {
    data = std::filesystem::temp_directory_path() / ("gy-shipped-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    options.data_dir = data;
    game = std::make_unique<Game>(options);
    std::string why;
    EXPECT_TRUE(game->load_scene(&why)) << why;
    editor = game->scene().find_component<constructor>();
    root = game->scene().find_with_tag("Player");
    gui = game->scene().find_with_tag("GUI");
  }
  ~ShippedGame() {
    game.reset();
    std::filesystem::remove_all(data);
  }
  ShippedGame(const ShippedGame&) = delete;
  ShippedGame& operator=(const ShippedGame&) = delete;

  // A shared database nobody answers at (connections refused at once), so that no test reaches
  // a server somebody runs on this machine.
  static constexpr const char* kNoDatabase = "127.0.0.1:1";
  static GameOptions headless() {
    GameOptions o;
    o.headless = true;
    o.db_host = kNoDatabase;
    return o;
  }

  // Clicks the widget at a path below the interface root, then lets one frame pass.
  bool press(std::string_view path) {
    std::string why;
    const bool ok = game->ui().press(path, &why);
    EXPECT_TRUE(ok) << why;
    game->frames(1);
    return ok;
  }

  // The first start asks about help, then shows what is new; both are closed by their buttons.
  void close_first_start_notices() {
    game->frames(30);
    ASSERT_EQ(editor->state, "help_q");
    ASSERT_TRUE(press("help_q/no"));
    ASSERT_TRUE(press("wats_new/ok"));
    game->frames(60);
    ASSERT_EQ(editor->state, "constructor");
  }
};

}  // namespace gy::test_support
