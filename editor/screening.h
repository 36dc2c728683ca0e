#pragma once
// Screening of a machine from the shared list before it reaches the editor: the game's own
// executable plays it headless in a child process with limits on processor time, memory and wall
// time, and the state report it leaves is judged. A machine that crashes the child, leaves numbers
// that are not finite, flies apart faster than any machine drives, or is heavier to simulate than
// the cost meter's red line is refused with the reason.
#include <filesystem>
#include <string>
#include <string_view>

namespace gy {

struct ScreenLimits {
  int play_frames = 300;          // 5 s of play at the headless frame time
  int cpu_seconds = 20;           // processor time of the child
  long long memory_bytes = 4ll << 30;  // its address space
  double wall_seconds = 30;       // killed after this much wall time
  double max_speed = 200;         // units a second no machine reaches on its own
  // The cost meter's estimate of one physics tick and its red line (editor/cost_meter.h).
  float base_ms = 0.09f, per_collider_ms = 0.0021f, per_body_ms = 0.004f, per_joint_ms = 0.006f;
  float red_ms = 4.0f;
};

struct ScreenVerdict {
  bool ok = false;
  std::string reason;  // why it was refused, in English for the log; empty when ok
  enum class Why { None, Crashed, NotFinite, TooFast, TooHeavy } why = Why::None;
};

// Judges the state report a screening run left.
ScreenVerdict judge_screen_report(std::string_view report_json, const ScreenLimits& limits = {});

// Plays `machine` with the executable `game` (the running game's own: /proc/self/exe) in a
// throwaway data folder and judges the outcome. Blocks until the child ends or is killed: call it
// off the main thread. No shell is involved: the arguments go to execv as they are.
ScreenVerdict screen_machine(const std::filesystem::path& game, const std::filesystem::path& machine,
                             const ScreenLimits& limits = {});

}  // namespace gy
