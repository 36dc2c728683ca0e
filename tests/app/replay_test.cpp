// Replays: a session played with --record is written as a script that --script plays back, on
// the same build, to the same end state: the state report at the end of the replay equals the
// recorded one, byte for byte, and the player's own data folder is left alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/game.h"
#include "platform/storage/files.h"

using namespace gy;
namespace fs = std::filesystem;

namespace {

fs::path temp_dir(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("gy-replay-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int play(const fs::path& data, const fs::path& script, const fs::path& record, const fs::path& report) {
  GameOptions o;
  o.headless = true;
  o.data_dir = data;
  o.script = script.string();
  o.record = record.string();
  o.report = report.string();
  Game game(o);
  std::string why;
  EXPECT_TRUE(game.load_scene(&why)) << why;
  return game.run();
}

}  // namespace

// The player has built and played before (a working copy and settings of their own); this session
// taps the scene, drives, steers, goes back to the editor (turning down the silver offer that
// greets a player back from play) and drives again.
TEST(Replay, ARecordedDriveReplaysToTheSameEndState) {
  const fs::path dir = temp_dir("drive");
  const fs::path data = dir / "data";
  std::ofstream(dir / "before.txt") << "wait 30\npress help_q/no\npress wats_new/ok\nwait 150\n"
                                       "press constructor/play\nwait 30\nquit\n";
  ASSERT_EQ(play(data, dir / "before.txt", "", dir / "before.json"), 0);
  ASSERT_TRUE(fs::exists(data / "saves1" / "temp.rgm")) << "the first session left a working copy";

  std::ofstream(dir / "drive.txt") << "wait 150\ntap 900 500\nwait 20\n"
                                      "press constructor/play\nwait 60\nkey up down\nwait 100\nkey left down\n"
                                      "wait 50\nkey left up\nwait 30\npress controls/editor\nwait 100\npress constructor/true_bay_silver_skin/no\nwait 2\n"
                                      "press constructor/play\nwait 40\nkey up down\nwait 60\nkey up up\nquit\n";
  ASSERT_EQ(play(data, dir / "drive.txt", dir / "drive.rec", dir / "recorded.json"), 0);
  const std::string working_copy = read_all(data / "saves1" / "temp.rgm");
  const std::string recording = read_all(dir / "drive.rec");
  ASSERT_NE(recording.find("\nmachine "), std::string::npos) << "the machine it started from";
  ASSERT_NE(recording.find("\nsetting "), std::string::npos) << "and the settings";
  ASSERT_NE(recording.find("input key-down up"), std::string::npos);

  ASSERT_EQ(play(data, dir / "drive.rec", "", dir / "replayed.json"), 0);
  const std::string recorded = read_all(dir / "recorded.json"), replayed = read_all(dir / "replayed.json");
  ASSERT_FALSE(recorded.empty());
  EXPECT_NE(recorded.find("\"mode\":\"play\""), std::string::npos) << recorded.substr(0, 400);
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(read_all(data / "saves1" / "temp.rgm"), working_copy) << "the replay ran in a folder of its own";

  // A recording whose machine does not read stops with the line that is wrong.
  std::ofstream(dir / "bad.rec") << "machine not*base64\nwait 1\nquit\n";
  EXPECT_NE(play(data, dir / "bad.rec", "", dir / "bad.json"), 0);
  fs::remove_all(dir);
}
