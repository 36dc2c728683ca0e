#pragma once
// Screening of a machine from the shared list before it reaches the editor: the game's own
// executable plays it headless in a child process with limits on processor time, memory and wall
// time, and the state reports it prints along the way are judged. A machine that crashes the
// child, leaves numbers that are not finite, flies apart faster than any machine moves on its
// own, is heavier to simulate than the cost meter's red line, or takes too long is refused with
// the reason.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gy {

struct ScreenLimits {
  int play_frames = 300;          // 5 s of play at the headless frame time
  int sample_every = 5;           // frames between two state reports during play
  int cpu_seconds = 20;           // processor time of the child
  long long memory_bytes = 4ll << 30;  // its address space
  double wall_seconds = 30;       // killed after this much wall time
  // No part of a machine moves this fast in 5 s from a standstill with nobody at the controls
  // [Units: units a second]: the shipped machines stay under 4, a pile of blocks pushed into
  // each other whips its parts about at 50 to 100.
  double max_speed = 40;
  // The cost meter's estimate of one physics tick and its red line (editor/cost_meter.h).
  float base_ms = 0.02f, per_collider_ms = 0.0004f, per_body_ms = 0.004f, per_joint_ms = 0.005f;
  float red_ms = 4.0f;
  // Loading waits this many frames beyond one a named index of the file, and at most this many
  // in all: a machine that has not arrived by then is far beyond the red line anyway.
  int load_margin_frames = 30;
  int max_load_frames = 4000;
};

struct ScreenVerdict {
  enum class Why { None, Crashed, NotFinite, TooFast, TooHeavy, TookTooLong, NotTested };
  bool ok = false;
  std::string reason;  // why it was refused, in English for the log; empty when ok
  Why why = Why::None;
  int blocks = 0;  // the machine's blocks in play at the last report of a passed run
};

// The player's text for a refusal (an interface text, translated where it is shown).
std::string_view screen_refusal_text(ScreenVerdict::Why why);

// Judges one state report of a screening run (a sample taken during play).
ScreenVerdict judge_screen_report(std::string_view report_json, const ScreenLimits& limits = {});
// Judges the whole output of a run: every line "report {...}" is a sample; each must be finite and
// slow enough, and the last one must be in play and under the red line.
ScreenVerdict judge_screen_output(std::string_view output, const ScreenLimits& limits = {});

// One screening run in a child process, polled from the frame loop: starting it never waits for
// the child, and poll() answers at once. The child is killed and its folder removed when the run
// is destroyed.
class ScreeningRun {
 public:
  // Plays the machine file `machine` (its bytes) with the executable `game`. No shell is involved:
  // the arguments go to execv as they are.
  ScreeningRun(const std::filesystem::path& game, std::span<const uint8_t> machine, const ScreenLimits& limits = {});
  ~ScreeningRun();
  ScreeningRun(const ScreeningRun&) = delete;
  ScreeningRun& operator=(const ScreeningRun&) = delete;

  // The verdict once the child has ended or was killed for its time; nothing while it runs.
  std::optional<ScreenVerdict> poll();
  // Whether a child is still running (false once poll() gave the verdict).
  bool running() const { return pid_ > 0; }

 private:
  ScreenVerdict finish(int status);
  ScreenLimits limits_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<ScreenVerdict> verdict_;
};

// The same, waiting for the verdict (tests, benchmarks, tools; never the frame loop).
ScreenVerdict screen_machine(const std::filesystem::path& game, const std::filesystem::path& machine,
                             const ScreenLimits& limits = {});

}  // namespace gy
