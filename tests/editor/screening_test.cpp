// Screening of shared machines: the judge on reports of every kind of failure and on whole runs,
// the real game on a machine made to explode and on a good one, stand-in children that crash or
// hang, and the player's texts for every refusal in all four languages.
#include "editor/screening.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "model/lang/localise.h"
#include "model/nrbf/machine_file.h"
#include "tests/editor/exploding_machine.h"

namespace gy {
namespace {

using Why = ScreenVerdict::Why;
namespace fs = std::filesystem;

const std::string kFine =
    R"({"position":[1,2,3],"velocity":[0,0,1],"up":[0,1,0],"speed":1,"top_speed":2,"blocks":15,"bodies":5,"joints":4,"detached":0,"mechanisms":[{"block":"spring","reached":0.1}]})";

// `machine` is pasted in unquoted, so it must already be JSON: `report("{}")` gives
// `{"mode":"play","machine":{}}`.
std::string report(const std::string& machine, const std::string& mode = "play") {
  return R"({"mode":")" + mode + R"(","machine":)" + machine + "}";
}

// The fine machine with one member replaced (its text as the report writes it).
std::string with(const std::string& key, const std::string& value) {
  auto j = nlohmann::json::parse(kFine);
  j[key] = nlohmann::json::parse(value);
  return report(j.dump());
}

TEST(Screening, TheJudgeRefusesEveryKindOfFailure) {
  struct Case {
    const char* name;
    std::string json;
    Why why;
  } cases[] = {
      {"fine", report(kFine), Why::None},
      {"not json", "{\"mode\":", Why::Crashed},
      {"never played", report(kFine, "editor"), Why::Crashed},
      // The report writes a number that is not finite as null; a missing one counts the same.
      {"position null", with("position", "[null,2,3]"), Why::NotFinite},
      {"up null", with("up", "[0,null,0]"), Why::NotFinite},
      {"speed null", with("speed", "null"), Why::NotFinite},
      {"top speed missing", with("top_speed", "\"fast\""), Why::NotFinite},
      {"a mechanism null", with("mechanisms", R"([{"block":"hinge","reached":null}])"), Why::NotFinite},
      {"bodies null", with("bodies", "null"), Why::NotFinite},
      {"the machine flies", with("speed", "41"), Why::TooFast},
      {"a part flies off", with("top_speed", "95"), Why::TooFast},
      {"beyond the red line", report(R"({"position":[1,2,3],"velocity":[0,0,1],"up":[0,1,0],"speed":1,"top_speed":2,"blocks":1200,"bodies":400,"joints":399,"detached":0})"), Why::TooHeavy},
      {"many boxes on few bodies", with("blocks", "2000"), Why::None},
  };
  for (const auto& c : cases) {
    const ScreenVerdict v = judge_screen_report(c.json);
    EXPECT_EQ(v.why, c.why) << c.name << ": " << v.reason;
    EXPECT_EQ(v.ok, c.why == Why::None) << c.name;
    EXPECT_EQ(v.reason.empty(), v.ok) << c.name;
  }
}

TEST(Screening, TheJudgeReadsEverySampleOfARun) {
  ScreenLimits three;
  three.play_frames = 15;  // three samples of 5 frames
  const std::string fine = "report " + report(kFine) + "\n";
  const std::string flying = "report " + with("top_speed", "120") + "\n";
  EXPECT_TRUE(judge_screen_output("a line of the log\n" + fine + fine + fine, three).ok);
  const ScreenVerdict burst = judge_screen_output(fine + flying + fine, three);
  EXPECT_EQ(burst.why, Why::TooFast) << "a burst between calm samples is seen";
  EXPECT_NE(burst.reason.find("after 10 frames"), std::string::npos) << burst.reason;
  EXPECT_EQ(judge_screen_output(fine + fine, three).why, Why::Crashed) << "a run that stopped early";
  EXPECT_EQ(judge_screen_output("", three).why, Why::Crashed);
}

TEST(Screening, AMachineMadeToExplodeIsRefusedAndAGoodOneWithSpringsPasses) {
  const fs::path dir = fs::temp_directory_path() / ("screen-real-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto exploding = test::exploding_machine(GEARYARD_SOURCE_DIR);
  ASSERT_TRUE(nrbf::write_file_atomic(dir / "exploding.rgm", exploding).ok());
  const ScreenVerdict bad = screen_machine(GEARYARD_GAME_EXE, dir / "exploding.rgm");
  EXPECT_FALSE(bad.ok);
  EXPECT_TRUE(bad.why == Why::TooFast || bad.why == Why::NotFinite) << bad.reason;
  // Whole machines are played: the hover car's blocks of the silver set arrive too.
  for (auto [good, blocks] : {std::pair{"Sprung Buggy", 13}, {"Hover Car", 10}}) {
    const ScreenVerdict v = screen_machine(GEARYARD_GAME_EXE, std::string(GEARYARD_SOURCE_DIR "/tools/db/seed/") + good + ".rgm");
    EXPECT_TRUE(v.ok) << good << ": " << v.reason;
    EXPECT_GE(v.blocks, blocks) << good;
  }
  fs::remove_all(dir);
}

TEST(Screening, AChildThatCrashesOrHangsIsRefused) {
  const auto dir = fs::temp_directory_path() / ("screen-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto child = [&](const char* name, const char* body) {
    const auto p = dir / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
    return p;
  };
  const fs::path machine = GEARYARD_SOURCE_DIR "/tools/db/seed/Big Hauler.rgm";
  ScreenLimits quick;
  quick.wall_seconds = 1;
  const ScreenVerdict crashed = screen_machine(child("crash", "kill -SEGV $$"), machine, quick);
  EXPECT_EQ(crashed.why, Why::Crashed);
  EXPECT_NE(crashed.reason.find("signal 11"), std::string::npos) << crashed.reason;
  const ScreenVerdict failed = screen_machine(child("fail", "exit 3"), machine, quick);
  EXPECT_NE(failed.reason.find("exit status 3"), std::string::npos) << failed.reason;
  const ScreenVerdict hung = screen_machine(child("hang", "exec sleep 30"), machine, quick);
  EXPECT_EQ(hung.why, Why::TookTooLong) << hung.reason;
  // A game that does not know itself, or cannot start itself, tests nothing and loads nothing.
  EXPECT_EQ(screen_machine("", machine, quick).why, Why::NotTested);
  EXPECT_EQ(screen_machine(dir / "missing", machine, quick).why, Why::NotTested);
  // Bytes that are no machine never reach a child.
  std::ofstream(dir / "junk.rgm") << "no machine";
  const fs::path never = child("never", ("touch '" + (dir / "ran").string() + "'").c_str());
  EXPECT_EQ(screen_machine(never, dir / "junk.rgm", quick).why, Why::Crashed);
  EXPECT_FALSE(fs::exists(dir / "ran"));
  fs::remove_all(dir);
}

TEST(Screening, EveryRefusalTellsThePlayerWhyInAllFourLanguages) {
  std::ifstream f(GEARYARD_SOURCE_DIR "/content/lang/interface.json");
  std::stringstream text;
  text << f.rdbuf();
  std::vector<std::array<std::string, 4>> rows;
  std::string error;
  ASSERT_TRUE(localise::read_interface_table(text.str(), rows, &error)) << error;
  for (Why why : {Why::Crashed, Why::NotFinite, Why::TooFast, Why::TooHeavy, Why::TookTooLong, Why::NotTested}) {
    const std::string english(screen_refusal_text(why));
    ASSERT_FALSE(english.empty());
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r[0] == english; });
    ASSERT_NE(row, rows.end()) << "no row for \"" << english << "\" in tools/content/interface_texts.py";
    for (const auto& column : *row) EXPECT_FALSE(column.empty()) << english;
  }
}

}  // namespace
}  // namespace gy
