/*
 * Checks a key-value store that keeps integers and texts under one set of keys, first through one
 * instance, then across the death of the process that wrote it. The second test needs a real file,
 * which a forked child writes and the parent reopens only after the child has ended.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/storage/settings.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {
fs::path temp_dir(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("gy-settings-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST(Settings, IntsTextsAndPresence) {
  Settings s;
  EXPECT_FALSE(s.has("money"));
  EXPECT_EQ(s.get_int("money"), 0);
  EXPECT_EQ(s.get_text("creator_name"), "");
  s.set_int("money", 90);
  s.set_text("Fuel", "600000");
  // Quotes, a semicolon and non-Latin letters must come back unchanged, which fails if the value
  // is pasted into an SQL statement.
  s.set_text("name", "Дракон 龍 'quoted'; DROP TABLE settings;--");
  EXPECT_TRUE(s.has("money"));
  EXPECT_EQ(s.get_int("money"), 90);
  EXPECT_EQ(s.get_text("Fuel"), "600000");
  EXPECT_EQ(s.get_text("name"), "Дракон 龍 'quoted'; DROP TABLE settings;--");
  // A key holds one type: reading it as the other gives the missing value.
  EXPECT_EQ(s.get_int("Fuel"), 0);
  EXPECT_EQ(s.get_text("money"), "");
  s.set_int("Fuel", -5);  // rewriting with another type replaces it
  EXPECT_EQ(s.get_int("Fuel"), -5);
  s.set_int("big", INT32_MIN);
  EXPECT_EQ(s.get_int("big"), INT32_MIN);
  s.erase_all();
  EXPECT_FALSE(s.has("money"));
  EXPECT_FALSE(s.has("Fuel"));
}

TEST(Settings, WritesSurviveAKilledProcess) {
  const fs::path dir = temp_dir("kill");
  const fs::path file = dir / "settings.sqlite";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Opened after the fork, since an SQLite connection must not be carried into a child process.
    Settings s(file);
    s.set_int("money", 1234);
    s.set_text("FuelTime", "-8586237700854775808");
    ::kill(::getpid(), SIGKILL);  // no destructor, no close
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Confirms that the child died by a signal, not by a normal exit that might have flushed data.
  ASSERT_TRUE(WIFSIGNALED(status));
  Settings again(file);
  EXPECT_EQ(again.get_int("money"), 1234);
  EXPECT_EQ(again.get_text("FuelTime"), "-8586237700854775808");
  fs::remove_all(dir);
}
