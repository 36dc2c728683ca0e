#pragma once
// The one Game: it owns the device services, the window, and the editor scene with its systems
// (physics, input, interface, rendering, sound). Leaving play reloads the scene from the content.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace gy {

class Scene;
class Services;
class Window;
class Renderer;
class PhysicsWorld;
class NavigationWorld;
class Input;
class AudioSystem;
class ScriptRunner;
class ScriptRecorder;
struct RecordingHeader;
namespace ui {
class UiSystem;
struct Picture;
}

struct GameOptions {
  bool headless = false;
  std::filesystem::path data_dir;     // empty: the default data folder
  std::filesystem::path content_dir;  // empty: the built-in content
  int frames = -1;                    // quit after this many frames (-1: run until quit)
  std::string script;                 // a script of input commands
  std::string screenshot;             // a PNG written after the last frame
  std::string report;                 // the state report written after the last frame
  std::filesystem::path machine;      // a machine file the editor opens at start (empty: the working copy)
  int width = 1280, height = 720;
  float frame_time = 1.0f / 60.0f;    // headless frame length
  bool in_memory_settings = false;    // tests
  std::string language;               // force a language (tests)
  bool start_scene = false;           // begin with the start scene, as a player's start does
  std::string db_host, db_ca;         // the shared database and its certificate authority
  std::string ntp_server;             // the network time server, "host[:port]"; empty: none
  std::string record;                 // the session written as a script here when the game ends
  std::filesystem::path executable;   // the game's own executable (test drives of shared machines)
};

class Game {
 public:
  explicit Game(GameOptions options);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Builds (or rebuilds) the current scene (the editor, or the start scene before it); false with
  // a reason on bad content.
  bool load_scene(std::string* error = nullptr);
  // 0 the start scene, 1 the editor scene.
  int scene_number() const { return scene_number_; }
  // Runs until quit or the frame limit; returns the process exit code.
  int run();
  // One frame (headless: of the fixed length).
  void frame();
  void frames(int n);
  // Asks for the scene to be rebuilt at the end of this frame (leaving play).
  void request_reload() { reload_requested_ = true; }

  Scene& scene() { return *scene_; }
  // The app's services (advertising, rewarded offers, analytics): made once, kept across scene
  // loads; null when the content has none.
  Scene* services_scene() { return services_scene_.get(); }
  Services& services() { return *services_; }
  Renderer& renderer() { return *renderer_; }
  PhysicsWorld& physics() { return *physics_; }
  NavigationWorld& navigation() { return *navigation_; }
  Input& input() { return *input_; }
  ui::UiSystem& ui() { return *ui_; }
  AudioSystem& audio() { return *audio_; }
  const GameOptions& options() const { return options_; }
  long long frame_count() const { return frame_count_; }
  bool screenshot(const std::string& path, std::string* error = nullptr);
  // Writes the state report to `path` atomically, or prints it as "report {...}" when empty.
  bool write_report(const std::string& path, std::string* error = nullptr);

 private:
  void teardown_scene();
  void load_services();
  void start_script();
  void add_block_pictures();
  // A recording played as a script starts from its header, in a data folder of its own.
  void prepare_replay();
  void start_recording();

  GameOptions options_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> services_scene_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<NavigationWorld> navigation_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<ui::UiSystem> ui_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<ScriptRunner> script_;
  int overlay_id_ = -1;
  int scene_number_ = 1;
  long long frame_count_ = 0;
  bool reload_requested_ = false;
  bool script_failed_ = false;
  std::unique_ptr<ScriptRecorder> recorder_;
  std::unique_ptr<RecordingHeader> replay_;
  std::filesystem::path replay_dir_;
  std::string replay_error_;
  float script_frame_time_ = 0;  // set by a recording: every frame lasts this long
  std::map<std::string, std::shared_ptr<const ui::Picture>> block_pictures_;
};

// Every component type of the game, by name, for the content loader.
void register_game_components();

}  // namespace gy
