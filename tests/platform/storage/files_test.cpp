/*
 * Exercises replacing files whole, and the service object that sits on a data folder, against real
 * files in the system's temporary directory. The tests that touch the disk put the process id in
 * the folder name, clear any leftover before they start and delete the folder at the end. Anything
 * meant to persist is checked by building Services twice on one folder and asking the second
 * instance for what the first one stored. Startup cleanup and recovery are checked by preparing
 * the folder first, because both happen before the test makes its first call on the object.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/services.h"
#include "platform/storage/files.h"

using namespace gy;
namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesWholeOrNotAtAll) {
  const fs::path dir = fs::temp_directory_path() / ("gy-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path f = dir / "car.rgm";
  ASSERT_TRUE(write_file_atomic(f, std::string_view("old contents")));
  ASSERT_TRUE(write_file_atomic(f, std::string_view("new")));
  EXPECT_EQ(*read_text_file(f), "new");
  // A write that cannot happen leaves the old file alone and says why.
  std::string why;
  // The parent folder is absent and the write does not create it, so this fails before car.rgm in
  // the existing folder can be affected.
  EXPECT_FALSE(write_file_atomic(dir / "missing-folder" / "car.rgm", std::string_view("x"), &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(*read_text_file(f), "new");
  // No temporary files are left behind.
  int entries = 0;
  // Each regular file adds one, and the iterator lists dot files too, so a leftover hidden
  // temporary would raise the count above the single car.rgm.
  for (auto& e : fs::directory_iterator(dir)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(read_file(dir / "nothing-here").has_value());
  // The file holds the three bytes of "new", one more than the limit; an oversized file gives no
  // value rather than a cut-off one.
  EXPECT_FALSE(read_file(f, 2).has_value()) << "over the size limit";
  fs::remove_all(dir);
}

TEST(Services, DataFolderDeviceIdAndSafeOpen) {
  const fs::path dir = fs::temp_directory_path() / ("gy-services-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::string id;
  {
    Services s({dir, {}, true});
    id = s.device_id();
    EXPECT_GE(id.size(), 16u);
    EXPECT_TRUE(s.data().ensure_saves());
    EXPECT_TRUE(fs::is_directory(dir / "saves1"));
  }
  // The first instance has gone out of scope by now, so an equal identifier must have come from
  // the folder.
  Services again({dir, {}, true});
  EXPECT_EQ(again.device_id(), id) << "the identifier is made once";
  again.launch = true;
  // Launching is on here so that the refusal has to come from the address itself.
  EXPECT_FALSE(again.open_url("--help")) << "an address never becomes an option";
  again.launch = false;
  EXPECT_TRUE(again.open_mail("support@example.org", "Hello world & more"));
  // A bare ampersand would start another mailto field and cut the subject short, hence %26.
  EXPECT_EQ(again.opened.back(), "mailto:support@example.org?subject=Hello%20world%20%26%20more");
  fs::remove_all(dir);
}

TEST(Services, TemporaryFilesOfAnInterruptedSaveGoAtTheNextStart) {
  const fs::path dir = fs::temp_directory_path() / ("gy-stale-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "saves1");
  // A process id that is gone: a child that has exited and been waited for.
  const pid_t gone = ::fork();
  // _exit skips the exit handlers and buffered output the child inherited from the test process.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  // Waiting for the child matters: until then it is a zombie whose id still exists.
  const std::string dead = std::to_string(gone);
  // A temporary is a dot, the target's name, ".tmp", the writer's process id, a dash and a number.
  // The last two rows each break one part of that pattern, a missing dot and a non-numeric ending,
  // and so must survive.
  const std::vector<std::pair<fs::path, bool>> files = {  // file, kept
      {dir / "saves1" / (".car.rgm.tmp" + dead + "-0"), false},
      {dir / "saves1" / (".car.jpg.tmp" + dead + "-12"), false},
      {dir / (".device_id.tmp" + dead + "-1"), false},
      {dir / "saves1" / ".car.rgm.tmp1-0", true},  // its writer still runs
      {dir / "saves1" / "car.rgm", true},
      {dir / "saves1" / ("car.tmp" + dead + "-0"), true},
      {dir / "saves1" / (".car.rgm.tmp" + dead + "-x"), true},
  };
  for (const auto& [file, kept] : files) ASSERT_TRUE(write_file_atomic(file, std::string_view("x")));
  Services s({dir, {}, true});
  for (const auto& [file, kept] : files) EXPECT_EQ(fs::exists(file), kept) << file;
  ASSERT_FALSE(s.log_lines.empty());
  EXPECT_NE(s.log_lines.front().find("removed 3 unfinished"), std::string::npos) << s.log_lines.front();
  fs::remove_all(dir);
}

TEST(Services, LanguageFromANameOrALocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"Russian", "Russian"}, {"ru", "Russian"}, {"ru_RU.UTF-8", "Russian"}, {"zh_CN.UTF-8", "Chinese"},
      {"cs_CZ", "Czech"},     {"en_GB", "English"}, {"C.UTF-8", "English"},     {"", "English"}};
  for (const auto& [locale, language] : cases) EXPECT_EQ(Services::language_of_locale(locale), language) << locale;
}

TEST(Services, ADamagedSettingsStoreIsKeptAsideAndTheGameStartsFresh) {
  const fs::path dir = fs::temp_directory_path() / ("gy-damaged-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string junk(5000, '\x5a');
  ASSERT_TRUE(write_file_atomic(dir / "settings.sqlite", std::string_view(junk)));
  {
    Services s(Services::Options{dir, {}, false});
    s.settings().set_int("Money", 5);
    EXPECT_EQ(s.settings().get_int("Money"), 5);
    ASSERT_FALSE(s.log_lines.empty());
    EXPECT_NE(s.log_lines.front().find("damaged"), std::string::npos) << s.log_lines.front();
    // The store that failed to open was closed before its file was moved aside.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      // On Linux these links follow a renamed file, so a handle still open would show the new
      // name. A descriptor that cannot be read gives an empty path, which passes.
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      EXPECT_EQ(target.find(".damaged-"), std::string::npos) << target;
    }
  }
  // The damaged bytes are still there, beside a working store that keeps what was set.
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("settings.sqlite.damaged-", 0) == 0) {
      ++kept;
      EXPECT_EQ(*read_text_file(e.path(), 1 << 20), junk);
    }
  EXPECT_EQ(kept, 1);
  Services again(Services::Options{dir, {}, false});
  EXPECT_EQ(again.settings().get_int("Money"), 5);
  fs::remove_all(dir);
}
