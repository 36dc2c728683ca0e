/*
 * Runs the game around one current scene and steps it frame by frame. The constructor sets up what
 * outlives a scene (services, window, recorder), load_scene builds the scene with its systems, and
 * run repeats frame until a quit request or the frame limit, then writes the recording, report and
 * screenshot. Code inside a frame asks for a rebuild through a flag or a service request, and
 * frame acts on it only after both scenes have been stepped. load_scene has to succeed before the
 * first frame, since frame uses the scene without checking it.
 */
#include "app/game.h"
#include "app/palette_view.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/app_components.h"
#include "app/messages.h"
#include "app/state_report.h"
#include "editor/editor_components.h"
#include "machine/assembly.h"
#include "machine/machine_components.h"
#include "model/catalogue/menu_image.h"
#include "model/model_components.h"
#include "platform/audio/audio_system.h"
#include "platform/content/loader.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/input/script.h"
#include "platform/input/script_record.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/physics_world.h"
#include "platform/platform_components.h"
#include "platform/render/renderer.h"
#include "platform/render/thumbnail.h"
#include "platform/render/window.h"
#include "platform/services/services.h"
#include "platform/storage/files.h"
#include "platform/ui/ui_system.h"
#include "weapons/weapons_components.h"
#include "world/terrain.h"
#include "world/world_components.h"
#include "model/catalogue/scene_names.h"

namespace gy {

// The flag lets every Game constructor call this, while the types are registered once per process.
// It must run before any content is loaded, because the loader finds component types by name.
void register_game_components() {
  static bool done = false;
  if (done) return;
  done = true;
  ComponentRegistry& r = ComponentRegistry::instance();
  register_platform_components(r);
  register_model_components(r);
  register_machine_components(r);
  register_weapons_components(r);
  register_editor_components(r);
  register_app_components(r);
  register_world_components(r);
}

// The initialiser of scene_number_ reads options_, not the moved-from parameter; this works
// because options_ is declared first in the class.
Game::Game(GameOptions options) : options_(std::move(options)), scene_number_(options_.start_scene ? 0 : 1) {
  register_game_components();
  // Must come before the service options are filled: a recording replaces the data folder, the
  // size and possibly the machine in options_.
  prepare_replay();
  Services::Options so;
  so.data_dir = options_.data_dir;
  so.content_dir = options_.content_dir;
  so.in_memory_settings = options_.in_memory_settings;
  services_ = std::make_unique<Services>(so);
  if (!options_.language.empty()) services_->set_language(options_.language);
  if (!options_.machine.empty()) {
    // An absolute path keeps naming the same file if the working directory changes. When it cannot
    // be formed, the path is used as given.
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(options_.machine, ec);
    services_->machine_to_open = ec ? options_.machine : whole;
  }
  // The shared database: as given, else as tools/db/start.sh exported it, else the local server's
  // default place.
  auto from_env = [](const char* name) { const char* v = std::getenv(name); return std::string(v ? v : ""); };
  services_->network.db_host = !options_.db_host.empty() ? options_.db_host : from_env("GEARYARD_DB_HOST");
  // from_env returns an empty string for both an unset and an empty variable, so either leads to
  // this default. The certificate path has no default and may stay empty.
  if (services_->network.db_host.empty()) services_->network.db_host = "127.0.0.1:9443";
  services_->network.db_ca = !options_.db_ca.empty() ? options_.db_ca : from_env("GEARYARD_DB_CA");
  services_->network.ntp_host = options_.ntp_server;
  services_->game_executable = options_.executable;
  // The recorded settings go in before start_recording copies them and before a scene is built, so
  // both see the values the recorded session began with.
  if (replay_)
    for (const auto& st : replay_->settings)
      st.is_int ? services_->settings().set_int(st.key, st.number) : services_->settings().set_text(st.key, st.text);
  // prepare_replay ran before there were services to log with, so its error is dealt with here.
  // The quit request precedes the first frame, and run then returns 1.
  if (!replay_error_.empty()) {
    services_->log("script: " + replay_error_);
    script_failed_ = true;
    options_.script.clear();
    services_->quit();
  }
  start_recording();
  if (!options_.headless) {
    WindowOptions wo;
    wo.width = options_.width;
    wo.height = options_.height;
    wo.title = "Gearyard";
    std::string why;
    window_ = Window::open(wo, &why);
    if (!window_) {
      services_->log("no window (" + why + "): running headless");
      // load_scene reads this flag to choose the null audio backend, so a failed window turns the
      // sound off too.
      options_.headless = true;
    }
  }
}

// The scenes are emptied while the services still exist, because their components may use them.
// The replay folder goes last, after the services that work in it, and a failure to delete it is
// ignored.
Game::~Game() {
  teardown_scene();
  if (services_scene_) services_scene_->clear();
  services_.reset();
  std::error_code ec;
  if (!replay_dir_.empty()) std::filesystem::remove_all(replay_dir_, ec);
}

// Reads the script only for its recording header; start_script loads the same file again for its
// commands.
void Game::prepare_replay() {
  if (options_.script.empty()) return;
  std::string why;
  const auto text = read_text_file(options_.script);
  if (!text) return;  // the runner reports it
  auto header = recording_header(parse_script(*text, options_.script), why);
  // Without a header there are two cases: an empty reason leaves the file to be played as a plain
  // script, while a given reason is kept for the constructor, which then refuses to play it.
  if (!header) {
    // A recording that cannot be set up is not played at all: it would play from the wrong start.
    if (!why.empty()) replay_error_ = options_.script + ": " + why;
    return;
  }
  // Never over the player's own machines and settings: a folder that goes with the game.
  static int replays = 0;
  // The process id and the counter keep replays apart, between processes and within one: the first
  // replay of process 4321 uses gearyard-replay-4321-1.
  replay_dir_ = std::filesystem::temp_directory_path() /
                ("gearyard-replay-" + std::to_string(::getpid()) + "-" + std::to_string(++replays));
  std::error_code ec;
  // An earlier process with the same id may have left a folder behind, and its files would mix
  // with the recorded state.
  std::filesystem::remove_all(replay_dir_, ec);
  std::filesystem::create_directories(replay_dir_ / "saves1", ec);
  options_.data_dir = replay_dir_;
  if (!header->device.empty()) write_file_atomic(replay_dir_ / "device_id", header->device + "\n");
  if (!header->machine.empty()) {
    // A session that opened crane.rgm has "crane" in its header and gets saves1/crane.rgm here;
    // one that opened no file gets its machine back as the working copy.
    const std::string name = header->opened.empty() ? std::string(machine_name::WorkingCopy) : header->opened;
    write_file_atomic(replay_dir_ / "saves1" / (name + ".rgm"), header->machine);
    // A session that opened a machine file at start opens the same machine again.
    if (!header->opened.empty()) options_.machine = replay_dir_ / "saves1" / (name + ".rgm");
  }
  // A recorded size wins over the one in the options; zero or less means that the header has none.
  if (header->width > 0) {
    options_.width = header->width;
    options_.height = header->height;
  }
  // Kept because the settings can be applied only once the services exist. The move comes last, as
  // the steps above still read the header.
  replay_ = std::make_unique<RecordingHeader>(std::move(*header));
}

// Takes down the state the session starts from, before any frame can change it. Nothing is written
// to disk here; run writes the recording at the end.
void Game::start_recording() {
  if (options_.record.empty()) return;
  RecordingHeader h;
  // The machine the editor starts from: the working copy, else the built-in one.
  std::optional<Bytes> bytes;
  if (!services_->machine_to_open.empty()) {
    bytes = read_file(services_->machine_to_open);
    // Only the bare name is kept, without folder or extension; prepare_replay adds .rgm again.
    h.opened = services_->machine_to_open.stem().string();
  } else {
    bytes = read_file(services_->data().saves() / "temp.rgm");
    if (!bytes) bytes = read_file(services_->resources().path("temp.rgm"));
  }
  if (bytes) h.machine.assign(bytes->begin(), bytes->end());
  for (const auto& e : services_->settings().all()) h.settings.push_back({e.key, e.is_int, e.number, e.text});
  h.device = services_->device_id();
  h.width = window_ ? window_->width() : options_.width;
  h.height = window_ ? window_->height() : options_.height;
  recorder_ = std::make_unique<ScriptRecorder>(std::move(h));
}

// load_scene calls this whenever there is no services scene, so a failed attempt is repeated at
// the next load. A failure is logged but does not stop the game.
void Game::load_services() {
  // Content without services (a test's) runs without them, as the game does without a receiver.
  if (!services_->resources().read_text("services.json")) return;
  services_scene_ = std::make_unique<Scene>();
  services_scene_->set_services(services_.get());
  try {
    ContentLoader loader(services_->resources(), *services_scene_);
    loader.load_scene("services.json");
  } catch (const ContentError& e) {
    services_->log("cannot load the services: " + e.message);
    services_scene_.reset();
  }
}

// The script and the link go first, since both point into the scene. The scene is cleared while
// its systems still exist, so that components can let go of them; then the systems go in reverse
// order of creation, and the scene they refer to goes last.
void Game::teardown_scene() {
  script_.reset();
  if (services_scene_) services_scene_->set_linked(nullptr);
  if (scene_) scene_->clear();
  audio_.reset();
  renderer_.reset();
  ui_.reset();
  input_.reset();
  navigation_.reset();
  physics_.reset();
  scene_.reset();
}

bool Game::load_scene(std::string* error) {
  // A script goes on in the rebuilt scene (leaving play rebuilds it).
  std::unique_ptr<ScriptRunner> script = std::move(script_);
  if (script) script->detach();
  teardown_scene();
  scene_ = std::make_unique<Scene>();
  scene_->set_services(services_.get());
  physics_ = std::make_unique<PhysicsWorld>(*scene_);
  separate_anchor_layer(*physics_);
  navigation_ = std::make_unique<NavigationWorld>(*scene_);
  input_ = std::make_unique<Input>();
  if (recorder_) recorder_->attach(*input_);
  // Without a window this is the only place here that sets the screen size; with one, frame
  // refreshes it.
  input_->set_screen_size(Vec2(window_ ? window_->width() : options_.width, window_ ? window_->height() : options_.height));
  ui_ = std::make_unique<ui::UiSystem>(*scene_, input_.get());
  RendererOptions ro;
  ro.width = options_.width;
  ro.height = options_.height;
  renderer_ = std::make_unique<Renderer>(*scene_, window_.get(), ro);
  audio_ = std::make_unique<AudioSystem>(*scene_, options_.headless ? AudioBackend::Null : AudioBackend::Device);
  scene_->add_system(input_.get());
  scene_->add_system(physics_.get());
  scene_->add_system(ui_.get());
  scene_->add_system(renderer_.get());
  scene_->add_system(audio_.get());
  overlay_id_ = renderer_->add_overlay(ui_->overlay());
  if (window_) {
    window_->set_event_handler([this](const SDL_Event& e) { input_->handle_event(e); });
  }
  // The services come first, so that the scene's components find them by tag when they are made.
  if (!services_scene_) load_services();
  if (services_scene_) {
    scene_->set_linked(services_scene_.get());
    services_scene_->set_linked(scene_.get());
  }
  try {
    ContentLoader loader(services_->resources(), *scene_);
    // The scenes by number: the short start scene, then the editor with the world.
    static const char* const kScenes[] = {"start.json", "scene.json"};
    loader.load_scene(kScenes[scene_number_ == 0 ? 0 : 1]);
  } catch (const ContentError& e) {
    if (error) *error = e.message;
    services_->log("cannot load the scene: " + e.message);
    return false;
  }
  // Sent only after the scene's objects exist, so receivers can look them up; a failed load
  // returns before this.
  if (services_scene_)
    for (const auto& r : services_scene_->roots()) r->broadcast(msg::SceneLoaded, scene_number_);
  put_anchors_on_their_layer(*scene_);
  add_block_pictures();
  // A running script continues with the new scene, input and interface; otherwise the script from
  // the options, if one is left, starts now.
  if (script) {
    script->attach(*scene_, *input_);
    ui_->connect_script(script->hooks());
    script_ = std::move(script);
  } else {
    start_script();
  }
  return true;
}

void Game::add_block_pictures() {
  // The palette shows each block drawn from its own template; the pictures outlive scene reloads.
  constexpr int kSide = 160;
  for (const auto& t : scene_->templates()) {
    const auto* mi = t->get<menu_image>();
    // rfind at position 0 is a prefix test: "block:wheel" passes, "old_block:wheel" does not.
    if (!mi || mi->img.rfind("block:", 0) != 0 || t->name.ends_with("_prewiev")) continue;
    // The cache makes each picture once per image name, but every load has to add it to the new
    // interface. An empty thumbnail leaves a null entry, so the next template or load with that
    // name tries again.
    auto& picture = block_pictures_[mi->img];
    if (!picture) {
      ThumbnailView view;
      view.skip_names = {std::string(part::Anchor)};  // the anchors' dots
      // A direction of almost no length cannot aim the view, so the default one stays.
      if (const auto* v = t->get<palette_view>(); v && glm::length(v->forward) > 1e-4f) view.forward = v->forward;
      Thumbnail th = render_thumbnail(*t, kSide, view);
      if (th.empty()) continue;
      auto p = std::make_shared<ui::Picture>();
      p->width = th.width;
      p->height = th.height;
      p->rgba = std::move(th.rgba);
      picture = std::move(p);
    }
    ui_->sprites().add(mi->img, picture);
  }
}

void Game::start_script() {
  if (options_.script.empty() || script_failed_) return;
  ScriptHooks hooks;
  hooks.screenshot = [this](const std::string& file) {
    std::string why;
    if (!screenshot(file, &why)) services_->log("screenshot " + file + " failed: " + why);
  };
  hooks.report = [this](const std::string& file) {
    if (std::string why; !write_report(file, &why)) services_->log("report " + file + " failed: " + why);
  };
  hooks.quit = [this] { services_->quit(); };
  // Stays in force until the script sets another value, also across scene reloads.
  hooks.frame_time = [this](float seconds) { script_frame_time_ = seconds; };
  hooks.on_command = [this](const ScriptCommand& c) {
    if (recorder_) recorder_->command(c);
  };
  hooks.on_error = [this](const std::string& m) {
    services_->log(m);
    script_failed_ = true;
    // A script that cannot go on ends the game, in a window as headless, with status 1.
    services_->quit();
  };
  ui_->connect_script(hooks);
  script_ = std::make_unique<ScriptRunner>(*scene_, *input_, hooks);
  if (!script_->load_file(options_.script)) {
    services_->log("script: " + script_->error());
    script_failed_ = true;
    script_.reset();
  }
  options_.script.clear();  // a reloaded scene does not replay it
}

bool Game::write_report(const std::string& path, std::string* error) {
  const std::string line = state_report(*this);
  if (!path.empty()) return write_file_atomic(path, line + "\n", error);
  std::printf("report %s\n", line.c_str());
  // Flushed so that a program reading the output through a pipe gets the line at once.
  std::fflush(stdout);
  return true;
}

bool Game::screenshot(const std::string& path, std::string* error) {
  // Before the first scene is built there is no renderer: the result is false and error stays
  // untouched.
  return renderer_ && renderer_->save_screenshot(path, true, error);
}

void Game::frame() {
  static auto last = std::chrono::steady_clock::now();
  float dt = options_.frame_time;
  if (window_) {
    // Closing the window only asks to quit; this frame still runs to its end.
    if (!window_->poll_events()) services_->quit();
    input_->set_screen_size(Vec2(window_->width(), window_->height()));
    const auto now = std::chrono::steady_clock::now();
    dt = std::chrono::duration<float>(now - last).count();
    last = now;
    // After a stall of 2 seconds the scene advances by 0.25.
    if (dt > 0.25f) dt = 0.25f;  // a stall is not a leap
    // The first frame has no earlier one to measure from, so it takes the configured length.
    if (frame_count_ == 0) dt = options_.frame_time;
  }
  if (script_frame_time_ > 0) dt = script_frame_time_;
  // Placed after every adjustment of dt, so the recording holds the length the scenes really get.
  if (recorder_) recorder_->begin_frame(dt);
  scene_->frame(dt);
  if (services_scene_) services_scene_->frame(dt);
  if (recorder_) recorder_->end_frame();
  ++frame_count_;
  if (services_->take_reload_request()) reload_requested_ = true;
  // Only 0 and 1 name scenes; any other value means no change.
  if (const int n = services_->take_scene_request(); n == 0 || n == 1) {
    scene_number_ = n;
    reload_requested_ = true;
  }
  if (reload_requested_) {
    // Cleared before the load, so that a request made during the load is kept for the next frame.
    reload_requested_ = false;
    std::string why;
    if (!load_scene(&why)) services_->quit();
  }
}

void Game::frames(int n) {
  for (int i = 0; i < n && !services_->quit_requested(); ++i) frame();
}

int Game::run() {
  while (!services_->quit_requested()) {
    // Counts every frame since construction: a limit of 0 draws none, a negative one never
    // applies.
    if (options_.frames >= 0 && frame_count_ >= options_.frames) break;
    frame();
  }
  int code = script_failed_ ? 1 : 0;
  // Each output is tried even if an earlier one failed; a single failure is enough for status 1.
  if (recorder_) {
    if (std::string why; !recorder_->write(options_.record, &why)) {
      std::fprintf(stderr, "record %s failed: %s\n", options_.record.c_str(), why.c_str());
      code = 1;
    }
  }
  if (!options_.report.empty()) {
    if (std::string why; !write_report(options_.report, &why)) {
      std::fprintf(stderr, "report %s failed: %s\n", options_.report.c_str(), why.c_str());
      code = 1;
    }
  }
  if (!options_.screenshot.empty()) {
    std::string why;
    if (!screenshot(options_.screenshot, &why)) {
      std::fprintf(stderr, "screenshot %s failed: %s\n", options_.screenshot.c_str(), why.c_str());
      code = 1;
    }
  }
  return code;
}

}  // namespace gy
