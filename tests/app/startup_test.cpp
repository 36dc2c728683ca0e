// The app's start: the start scene shows its loading picture for half a second and then gives way
// to the editor scene for good; the timed start of play and the store-page button.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/game.h"
#include "app/startup.h"
#include "editor/constructor.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "platform/ui/text.h"
#include "app/messages.h"
#include "model/catalogue/messages.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

// Stands in for the editor as receiver and counts the starts, so a repeated one shows as well as a
// missing one.
struct Heard : ComponentOf<Heard> {
  GY_COMPONENT_NAME("test_startup_heard")
  int started = 0;
  static void handlers(Handlers<Heard>& h) { h.on(msg::StartPlay, &Heard::StartGame); }
  void StartGame() { ++started; }
};

}  // namespace

TEST(StartUp, TheStartSceneShowsHalfASecondThenTheEditorSceneStays) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path data = fs::temp_directory_path() / ("gy-startup-" + std::to_string(::getpid()));
  fs::remove_all(data);
  GameOptions o;
  o.headless = true;
  o.data_dir = data;
  o.start_scene = true;
  // A fixed step turns times into frame counts: half a second is 10 frames.
  o.frame_time = 0.05f;
  {
    // The inner block ends the game's life before its data folder is deleted.
    Game game(o);
    ASSERT_TRUE(game.load_scene());
    EXPECT_EQ(game.scene_number(), 0);
    ASSERT_NE(game.scene().find("loader"), nullptr);
    SceneObject* picture = game.scene().find("loading");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->find("Text")->get<ui::Text>()->text, "Loading…");
    EXPECT_EQ(game.scene().find_component<constructor>(), nullptr) << "nothing of the editor yet";
    game.frames(9);  // 0.45 s
    EXPECT_EQ(game.scene_number(), 0);
    // Eleven frames make 0.55 s, just past the half second. The picture pointer belongs to the
    // start scene and must not be used from here on.
    game.frames(2);
    EXPECT_EQ(game.scene_number(), 1);
    EXPECT_NE(game.scene().find_component<constructor>(), nullptr);
    EXPECT_EQ(game.scene().find("loader"), nullptr);

    // Leaving play reloads the editor scene, never the start scene.
    game.services().request_reload();
    game.frames(20);
    EXPECT_EQ(game.scene_number(), 1);
    EXPECT_EQ(game.scene().find("loader"), nullptr);
  }
  fs::remove_all(data);
}

TEST(StartUp, TheGameStarterStartsPlayAfterTenSecondsAndTheStoreButtonOpensThePage) {
  const fs::path dir = fs::temp_directory_path() / ("gy-starter-" + std::to_string(::getpid()));
  // Declared before the scene, so it is destroyed after it; the scene holds a pointer to it.
  Services services(Services::Options{dir, dir, true});
  services.launch = false;
  Scene scene;
  scene.set_services(&services);
  auto* editor = scene.create("editor");
  auto* heard = editor->add<Heard>();
  auto* starter = scene.create("starter");
  // The starter sends its message to the object in ga, here the one carrying the counter.
  starter->add<game_starter>()->ga = editor;
  scene.run_frames(490, 0.02f);  // 9.8 s
  EXPECT_EQ(heard->started, 0);
  // Now at 10.2 s. Stopping 0.2 s short of the mark and then 0.2 s past it keeps rounding in the
  // summed frame times from deciding the result.
  scene.run_frames(20, 0.02f);
  EXPECT_EQ(heard->started, 1);
  // Another 12 s, longer than one full wait, so a timer that started over would have fired again.
  scene.run_frames(600, 0.02f);
  EXPECT_EQ(heard->started, 1) << "once";

  auto* button = scene.create("rate");
  auto* sm = button->add<SocialMedia>();
  // Sent before a package id is set, so the bare store page opens; the second send appends the id
  // as a query.
  button->send(msg::RateUs);
  sm->package_id = "game.gearyard";
  button->send(msg::RateUs);
  ASSERT_EQ(services.opened.size(), 2u);
  EXPECT_EQ(services.opened[0], sm->store_page);
  EXPECT_EQ(services.opened[1], sm->store_page + "?id=game.gearyard");
  scene.clear();
  fs::remove_all(dir);
}
