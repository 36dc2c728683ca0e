#pragma once
// Device services the game calls: the stored settings and files, a stable device identifier, the
// language, the local clock, opening pages and mail, sharing a picture, quitting, and the log.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/storage/files.h"
#include "platform/storage/settings.h"

namespace gy {

class Services {
 public:
  struct Options {
    std::filesystem::path data_dir;      // empty: the default data folder
    std::filesystem::path content_dir;   // empty: the built-in resources found beside the game
    bool in_memory_settings = false;     // tests: nothing written for settings
    bool touch_device = false;           // whether the screen is a touch screen
  };
  explicit Services(const Options& o);

  // Where the game's network peers are: the shared database ("host:port") with the CA file that
  // vouches for its certificate (empty: the system's), and the network time server.
  struct Network {
    std::string db_host, db_ca, ntp_host;
  } network;

  Settings& settings() { return *settings_; }
  const DataFolder& data() const { return data_; }
  const Resources& resources() const { return resources_; }

  // A unique identifier of this installation: made once, kept in the data folder.
  const std::string& device_id() const { return device_id_; }
  // "English", "Russian", "Chinese", "Czech", ... from $LANG (or a forced value for tests).
  std::string language() const;
  // "English", "Russian", "Chinese" or "Czech" for a language name or a locale ("ru_RU.UTF-8", "zh").
  static std::string language_of_locale(const std::string& locale);
  void set_language(std::string lang) { language_override_ = std::move(lang); }

  // The local clock; tests can set an offset to travel in time.
  std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now() + clock_offset_; }
  void shift_clock(std::chrono::milliseconds by) { clock_offset_ += by; }
  // The offset of local time from UTC at `t`, in seconds.
  static long utc_offset_seconds(std::chrono::system_clock::time_point t);

  // Desktop forms of the device's forms: xdg-open with the address as one argument, never a shell.
  bool open_url(const std::string& url);
  bool open_mail(const std::string& address, const std::string& subject = {});
  // Saves the picture into the data folder's "shared" folder and opens it.
  bool share_picture(const std::vector<uint8_t>& jpeg, const std::string& text);
  // Records every opened address (tests read it); set `launch` false to open nothing.
  std::vector<std::string> opened;
  bool launch = true;

  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  // Asks the game to rebuild the current scene at the end of this frame (leaving play); the game
  // takes the request once.
  void request_reload() { reload_requested_ = true; }
  bool take_reload_request() { return std::exchange(reload_requested_, false); }
  bool reload_requested() const { return reload_requested_; }
  // Asks the game to load scene `number` (0 the start scene, 1 the editor) in place of the
  // current one at the end of this frame; the game takes the request once (-1: none).
  void load_scene(int number) { scene_requested_ = number; }
  int take_scene_request() { return std::exchange(scene_requested_, -1); }
  // A machine file to open in the editor at its start, in place of the working copy; the editor
  // takes it once, so leaving play brings the working copy back as usual.
  std::filesystem::path machine_to_open;
  // The game's own executable: machines from the shared list are test-driven in a child process
  // of it before they are loaded (empty: none known, and such machines cannot be tested).
  std::filesystem::path game_executable;

  // Starts of play since the last full-screen advertisement of the play counter. It lives as long
  // as the app runs, across scene reloads, and is not stored: every run starts again at 0.
  int getCountAd() const { return count_for_ad_; }
  void incrementCountAd() { ++count_for_ad_; }
  void clearCountAd() { count_for_ad_ = 0; }
  // Full-screen video advertisements asked for, and the advertising policy that shows one (set
  // by the policy while it lives; without it the request is only logged).
  int video_ads_asked = 0;
  std::function<void()> show_video_ad;

  bool touch_device() const { return touch_device_; }
  void set_touch_device(bool on) { touch_device_ = on; }

  // State of the game that must outlive a scene reload (the editor's undo history across a trip
  // into play): one object per key, made on first use.
  template <class T>
  T& kept(const std::string& key) {
    std::shared_ptr<void>& p = kept_[key];
    if (!p) p = std::make_shared<T>();
    return *static_cast<T*>(p.get());
  }

  // The game's log: one line per call, to stderr and to a hook.
  void log(const std::string& line);
  std::function<void(const std::string&)> on_log;
  std::vector<std::string> log_lines;  // kept for tests, bounded

 private:
  void open_settings(bool in_memory);
  DataFolder data_;
  Resources resources_;
  std::unique_ptr<Settings> settings_;
  std::string device_id_;
  std::string language_override_;
  std::chrono::milliseconds clock_offset_{0};
  bool quit_requested_ = false;
  bool reload_requested_ = false;
  int scene_requested_ = -1;
  bool touch_device_ = false;
  std::map<std::string, std::shared_ptr<void>> kept_;
  int count_for_ad_ = 0;
};

}  // namespace gy
