/*
 * Sets up the data folder, settings and device identifier at start, then serves the game's
 * requests for language, time, pages, mail, sharing and logging. The constructor clears leftovers
 * of interrupted saves before it opens the settings, and both steps report through log(). Mail and
 * shared pictures are turned into an address or a path and go through open_url(), so its record
 * and its launch switch cover them too.
 */
#include "platform/services/services.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

extern char** environ;

namespace gy {

namespace {

std::string make_device_id() {
  std::random_device rd;
  std::mt19937_64 g((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                    static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char* hex = "0123456789abcdef";
  std::string s;
  // Each draw gives one digit from its low four bits: 32 hex digits, which valid_device_id()
  // accepts.
  for (int i = 0; i < 32; ++i) s += hex[g() & 15];
  return s;
}

bool valid_device_id(const std::string& s) {
  if (s.size() < 8 || s.size() > 64) return false;
  for (char c : s)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

}  // namespace

Services::Services(const Options& o)
    : data_(o.data_dir.empty() ? DataFolder::default_root() : o.data_dir),
      resources_(o.content_dir.empty() ? Resources::default_root() : o.content_dir),
      touch_device_(o.touch_device) {
  // Half-written files of a save that a crash interrupted: the saved files themselves are whole.
  int stale = 0;
  for (const auto& dir : {data_.root(), data_.saves()}) stale += remove_stale_temporaries(dir);
  if (stale > 0) log("removed " + std::to_string(stale) + " unfinished file(s) of an interrupted save");
  open_settings(o.in_memory_settings);
  const auto id_file = data_.root() / "device_id";
  if (auto t = read_text_file(id_file, 256)) {
    // The file is written with a line break at its end, which valid_device_id() would refuse, so
    // trailing breaks and spaces go first.
    std::string s = *t;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    if (valid_device_id(s)) device_id_ = s;
  }
  // A missing, unreadable, oversized or malformed file all end here with a new identifier. If the
  // write fails, the identifier still holds for this run, but the next run makes another.
  if (device_id_.empty()) {
    device_id_ = make_device_id();
    write_file_atomic(id_file, device_id_ + "\n");
  }
}

// Tries the stored settings, moves a damaged file aside and tries once more, then falls back to
// memory, so the caller never has to handle a store that will not open.
void Services::open_settings(bool in_memory) {
  // Settings that live only as long as this run, with the reason told once.
  auto in_memory_only = [this](const std::string& why) {
    if (!why.empty()) log(why + "; settings are kept in memory only this time");
    settings_ = std::make_unique<Settings>(std::filesystem::path());
  };
  if (in_memory) return in_memory_only("");
  const std::filesystem::path file = data_.settings_file();
  try {
    settings_ = std::make_unique<Settings>(file);
    return;
  } catch (const std::exception& e) {
    // A damaged store is kept beside the new one for recovery, never deleted; the game goes on
    // with fresh settings rather than refusing to start.
    std::error_code ec;
    // With no file there is nothing damaged to move aside; the store could not be created, so a
    // second try is skipped.
    if (!std::filesystem::exists(file, ec)) return in_memory_only(e.what());
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    const std::filesystem::path kept = file.string() + ".damaged-" + stamp;
    std::filesystem::rename(file, kept, ec);
    // SQLite keeps recent changes in these side files. They must move with their database: left
    // behind, they would sit beside the fresh store under its name. Their errors go to a separate
    // variable so that ec still tells how the main rename went.
    for (const char* side : {"-wal", "-shm"}) {
      std::error_code ignored;
      if (std::filesystem::exists(file.string() + side, ignored))
        std::filesystem::rename(file.string() + side, kept.string() + side, ignored);
    }
    if (ec) return in_memory_only(std::string(e.what()) + "; it cannot be moved aside (" + ec.message() + ")");
    log(std::string(e.what()) + "; the damaged store is kept as " + kept.string() +
        " and the game starts with fresh settings");
  }
  try {
    settings_ = std::make_unique<Settings>(file);
  } catch (const std::exception& e) {
    in_memory_only(e.what());
  }
}

std::string Services::language_of_locale(const std::string& s) {
  // Full names pass through unchanged; otherwise the first two letters decide, so "ru_RU.UTF-8"
  // gives Russian and "de_DE" falls through to English.
  if (s == "English" || s == "Russian" || s == "Chinese" || s == "Czech") return s;
  if (s.rfind("ru", 0) == 0) return "Russian";
  if (s.rfind("zh", 0) == 0) return "Chinese";
  if (s.rfind("cs", 0) == 0) return "Czech";
  return "English";
}

std::string Services::language() const {
  if (!language_override_.empty()) return language_of_locale(language_override_);
  const char* vars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* v : vars) {
    const char* val = std::getenv(v);
    // The first variable that is set and not empty decides alone: with LANGUAGE "de" and LANG
    // "ru_RU.UTF-8" the answer is English, not Russian.
    if (!val || !*val) continue;
    return language_of_locale(val);
  }
  return "English";
}

long Services::utc_offset_seconds(std::chrono::system_clock::time_point t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&tt, &local);
  // Seconds east of UTC, with daylight saving as it stands at t: 3600 for UTC+1, negative to the
  // west.
  return local.tm_gmtoff;
}

bool Services::open_url(const std::string& url) {
  opened.push_back(url);
  // The address is already recorded, and the call counts as a success, so callers behave as if the
  // page had opened.
  if (!launch) return true;
  // Only addresses, never options or shell text: the address is one argument of xdg-open.
  if (url.empty() || url[0] == '-') return false;
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    log("cannot open " + url);
    return false;
  }
  return true;  // xdg-open runs on its own; we do not wait for the browser
}

bool Services::open_mail(const std::string& address, const std::string& subject) {
  std::string url = "mailto:" + address;
  if (!subject.empty()) {
    url += "?subject=";
    for (unsigned char c : subject) {
      if (isalnum(c) || c == '-' || c == '_' || c == '.') {
        url += static_cast<char>(c);
      } else {
        char buf[4];
        // Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two
        // groups. Each group is three characters and a terminator, which fills buf exactly.
        std::snprintf(buf, sizeof buf, "%%%02X", c);
        url += buf;
      }
    }
  }
  return open_url(url);
}

bool Services::share_picture(const std::vector<uint8_t>& jpeg, const std::string& text) {
  const auto dir = data_.root() / "shared";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto file = dir / "gearyard-share.jpg";
  // Only the picture decides success; the text beside it is written without a check. Both names
  // are fixed, so each share replaces the last.
  if (!write_file_atomic(file, jpeg)) return false;
  write_file_atomic(dir / "gearyard-share.txt", text + "\n");
  return open_url(file.string());
}

void Services::log(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  // Past 10000 lines the list stops growing and keeps the earliest; stderr and the hook still get
  // every line.
  if (log_lines.size() < 10000) log_lines.push_back(line);
  if (on_log) on_log(line);
}

}  // namespace gy
