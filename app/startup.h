#pragma once
// The app's start: the start scene's loader, the timed start of play, and the link to the game's
// page in the app store.
#include <string>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

// In the start scene: after 0.5 s it loads scene 1 (the editor) in place of the start scene.
struct loader : ComponentOf<loader> {
  GY_COMPONENT_NAME("loader")
  static constexpr float kShowFor = 0.5f;  // seconds
  static constexpr int kEditorScene = 1;
  std::string scene = "terr";  // a scene name the start scene carries; loading goes by number

  void fields(FieldVisitor& f) override { f("scene", scene); }
  void on_create() override { start_routine(Load()); }

 private:
  Routine Load();
};

// Starts play by itself: 10 s after it is made it sends "StartGame" to `ga`.
struct game_starter : ComponentOf<game_starter> {
  GY_COMPONENT_NAME("game_starter")
  static constexpr float kDelay = 10;  // seconds
  ObjRef ga;

  void fields(FieldVisitor& f) override { f("ga", ga); }
  void on_create() override { start_routine(Start()); }
  void StartG();

 private:
  Routine Start();
};

// The store-page button: opens the game's own page in the app store, addressed by its package
// identifier when one is set (the store page is a setting).
struct SocialMedia : ComponentOf<SocialMedia> {
  GY_COMPONENT_NAME("SocialMedia")
  std::string store_page = "https://gearyard.game/store";
  std::string package_id;

  static void handlers(Handlers<SocialMedia>& h);
  void fields(FieldVisitor& f) override {
    f("store_page", store_page);
    f("package_id", package_id);
  }
  void RateUs();
};

}  // namespace gy
