// Screening of shared machines: the judge on reports of every kind of failure, and whole runs of
// the real game (a good seed machine passes) and of stand-in children that crash or hang.
#include "editor/screening.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace gy {
namespace {

using Why = ScreenVerdict::Why;

// `machine` is pasted in unquoted, so it must already be JSON: `report("{}")` gives
// `{"mode":"play","machine":{}}`.
std::string report(const std::string& machine, const std::string& mode = "play") {
  return R"({"mode":")" + mode + R"(","machine":)" + machine + "}";
}

TEST(Screening, TheJudgeRefusesEveryKindOfFailure) {
  // The accepted baseline. "never played" reuses it with only the mode changed, so that refusal
  // cannot come from the machine's numbers.
  const std::string fine = R"({"position":[1,2,3],"velocity":[0,0,1],"speed":1,"blocks":15,"bodies":5,"joints":4,"detached":0})";
  struct Case {
    const char* name;
    std::string json;
    Why why;
  } cases[] = {
      {"fine", report(fine), Why::None},
      {"not json", "{\"mode\":", Why::Crashed},
      {"never played", report(fine, "editor"), Why::Crashed},
      {"position null (not finite)", report(R"({"position":[null,2,3],"velocity":[0,0,1],"speed":1,"blocks":1,"bodies":1,"joints":0,"detached":0})"), Why::NotFinite},
      {"speed missing", report(R"({"position":[1,2,3],"velocity":[0,0,1],"blocks":1,"bodies":1,"joints":0,"detached":0})"), Why::NotFinite},
      {"flies apart", report(R"({"position":[1,2,3],"velocity":[0,900,1],"speed":900,"blocks":1,"bodies":1,"joints":0,"detached":3})"), Why::TooFast},
      {"beyond the red line", report(R"({"position":[1,2,3],"velocity":[0,0,0],"speed":0,"blocks":2000,"bodies":1,"joints":0,"detached":0})"), Why::TooHeavy},
  };
  for (const auto& c : cases) {
    const ScreenVerdict v = judge_screen_report(c.json);
    EXPECT_EQ(v.why, c.why) << c.name << ": " << v.reason;
    // `ok` and `reason` must agree with `why`: a pass has no reason text, and a refusal of any
    // kind must explain itself.
    EXPECT_EQ(v.ok, c.why == Why::None) << c.name;
    EXPECT_EQ(v.reason.empty(), v.ok) << c.name;
  }
}

TEST(Screening, AGoodSeedMachinePassesInTheRealGame) {
  const ScreenVerdict v = screen_machine(GEARYARD_GAME_EXE, GEARYARD_SOURCE_DIR "/tools/db/seed/Big Hauler.rgm");
  EXPECT_TRUE(v.ok) << v.reason;
}

TEST(Screening, AChildThatCrashesOrHangsIsRefused) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("screen-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto child = [&](const char* name, const char* body) {
    const auto p = dir / name;
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before it is run.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
    return p;
  };
  ScreenLimits quick;
  // Far below the 30 seconds the hanging child sleeps, so only the limit can end that run early.
  quick.wall_seconds = 1;
  // `$$` is the shell's own process id, so the child itself dies of SIGSEGV, signal 11, instead of
  // returning an exit status. The scripts ignore their arguments, so x.rgm need not exist.
  const ScreenVerdict crashed = screen_machine(child("crash", "kill -SEGV $$"), "x.rgm", quick);
  EXPECT_EQ(crashed.why, Why::Crashed);
  EXPECT_NE(crashed.reason.find("signal 11"), std::string::npos) << crashed.reason;
  const ScreenVerdict failed = screen_machine(child("fail", "exit 3"), "x.rgm", quick);
  EXPECT_NE(failed.reason.find("exit status 3"), std::string::npos) << failed.reason;
  // `exec` turns the shell into the sleeper; otherwise stopping the shell alone could leave
  // `sleep` running behind it.
  const ScreenVerdict hung = screen_machine(child("hang", "exec sleep 30"), "x.rgm", quick);
  EXPECT_NE(hung.reason.find("in time"), std::string::npos) << hung.reason;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace gy
