/*
 * A machine is tried out by running the game in a limited child process and then reading the
 * report it writes. The parent prepares a temporary folder and a script, forks, polls until the
 * child ends or its time is up, and passes the report text to the judge only after a clean exit
 * with status 0. The judge tests in order: readable report, finite position and velocity, speed,
 * then estimated cost per physics tick. The first failed test decides the reason, and the folder
 * is removed on the way out.
 */
#include "editor/screening.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

namespace gy {

namespace {

using Why = ScreenVerdict::Why;

ScreenVerdict refuse(Why why, std::string reason) { return {false, std::move(reason), why}; }

// A number of the report, or NaN where it is missing, not a number or not finite.
double number(const nlohmann::json& j) {
  // NaN is the one failure value, and arithmetic carries it along, so a caller can add several
  // numbers and test once.
  if (!j.is_number()) return NAN;
  const double v = j.get<double>();
  return std::isfinite(v) ? v : NAN;
}

// The script of a screening run: the first-start questions answered, then play for the frames.
std::string script(int frames) {
  // The report is requested after the last wait and before quitting, so it describes the machine
  // at the end of the play frames.
  return "wait 30\npress help_q/no\npress wats_new/ok\nwait 30\npress constructor/play\nwait " +
         std::to_string(frames) + "\nreport\nquit\n";
}

}  // namespace

ScreenVerdict judge_screen_report(std::string_view report_json, const ScreenLimits& limits) {
  // With exceptions turned off, malformed text gives a discarded value, which the next line turns
  // into a refusal.
  nlohmann::json r = nlohmann::json::parse(report_json, nullptr, false);
  if (r.is_discarded() || !r.is_object()) return refuse(Why::Crashed, "the simulation left no readable report");
  if (r.value("mode", std::string()) != "play") return refuse(Why::Crashed, "the machine never started to play");
  const auto m = r.find("machine");
  if (m == r.end() || !m->is_object()) return refuse(Why::Crashed, "the report has no machine");
  for (const char* key : {"position", "velocity"}) {
    const auto v = m->find(key);
    if (v == m->end() || !v->is_array() || v->size() != 3) return refuse(Why::NotFinite, std::string("no ") + key);
    for (const auto& c : *v)
      if (std::isnan(number(c))) return refuse(Why::NotFinite, std::string("the machine's ") + key + " is not finite");
  }
  const double speed = m->contains("speed") ? number((*m)["speed"]) : NAN;
  if (std::isnan(speed)) return refuse(Why::NotFinite, "the machine's speed is not finite");
  if (speed > limits.max_speed) {
    std::ostringstream s;
    s << "the machine flies apart at " << speed << " units a second";
    return refuse(Why::TooFast, s.str());
  }
  // A missing count defaults to null, which becomes NaN and makes the whole sum NaN, so the check
  // below catches either half. Detached blocks still count, as they are part of the simulation's
  // cost.
  const double blocks = number(m->value("blocks", nlohmann::json())) + number(m->value("detached", nlohmann::json()));
  const double bodies = number(m->value("bodies", nlohmann::json()));
  const double joints = number(m->value("joints", nlohmann::json()));
  if (std::isnan(blocks) || std::isnan(bodies) || std::isnan(joints)) return refuse(Why::NotFinite, "the machine's parts are not counted");
  // With the default limits, 1000 blocks, 100 bodies and 50 joints give 0.09 + 2.1 + 0.4 + 0.3 =
  // 2.89 ms, which passes; an estimate equal to the red line is refused.
  const double tick = limits.base_ms + limits.per_collider_ms * blocks + limits.per_body_ms * bodies + limits.per_joint_ms * joints;
  if (tick >= limits.red_ms) {
    std::ostringstream s;
    s << "the machine costs ~" << tick << " ms a physics tick, beyond the red line of " << limits.red_ms << " ms";
    return refuse(Why::TooHeavy, s.str());
  }
  return {true, {}, Why::None};
}

ScreenVerdict screen_machine(const std::filesystem::path& game, const std::filesystem::path& machine,
                             const ScreenLimits& limits) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "gearyard-screen-XXXXXX").string();
  // mkdtemp writes the final name over the X characters in place, so the path may be taken from
  // the string only after this call.
  if (!mkdtemp(tmpl.data())) return refuse(Why::Crashed, "no folder for the screening run");
  const fs::path dir = tmpl;
  // Its destructor removes the folder on every later return, early refusals included. The error
  // code overload keeps a failed removal from throwing.
  struct Cleanup {
    fs::path d;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  } cleanup{dir};
  const fs::path script_file = dir / "screen.txt", report = dir / "report.json", data = dir / "data";
  {
    // The enclosing block closes the stream, which flushes the script to the file before the child
    // is started.
    std::ofstream f(script_file);
    f << script(limits.play_frames);
    if (!f) return refuse(Why::Crashed, "cannot write the screening script");
  }
  std::vector<std::string> args = {game.string(), "--headless", "--db-host", "127.0.0.1:1", "--ntp-server", "",
                                   "--data-dir", data.string(), "--machine", machine.string(),
                                   "--script", script_file.string(), "--report", report.string()};
  // These pointers lead into the strings of args, which must stay unchanged until execv. The array
  // is built before the fork because allocating memory in the child is not async-signal-safe.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) return refuse(Why::Crashed, "cannot start the screening run");
  if (pid == 0) {
    // The child: limits first, quiet, then the game itself (only async-signal-safe calls here).
    rlimit cpu{rlim_t(limits.cpu_seconds), rlim_t(limits.cpu_seconds + 1)};
    // The soft limit raises SIGXCPU, the signal the parent reports as running out of processor
    // time. The hard limit, one second later, stops a child that survives it.
    setrlimit(RLIMIT_CPU, &cpu);
    rlimit as{rlim_t(limits.memory_bytes), rlim_t(limits.memory_bytes)};
    setrlimit(RLIMIT_AS, &as);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit runs no destructors, so the child does not delete the
    // folder the parent still uses, and the non-zero status makes the parent refuse.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.wall_seconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child runs, which lets the loop check the deadline between short
    // sleeps.
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0) return refuse(Why::Crashed, "the screening run was lost");
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This blocking wait reaps the killed child, so no zombie stays behind and the folder is
      // removed only once the child has ended.
      waitpid(pid, &status, 0);
      return refuse(Why::Crashed, "the simulation did not finish in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    return refuse(Why::Crashed, sig == SIGXCPU ? std::string("the simulation ran out of processor time")
                                               : "the simulation crashed (signal " + std::to_string(sig) + ")");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return refuse(Why::Crashed, "the simulation failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
  // If the child left no file, the text stays empty and the judge refuses it as unreadable.
  std::ifstream in(report);
  std::stringstream text;
  text << in.rdbuf();
  return judge_screen_report(text.str(), limits);
}

}  // namespace gy
