/*
 * Test-drives a machine in a separate headless run of the game and decides whether it is fit to
 * use. ScreeningRun's constructor prepares a temporary folder with the machine, a script and a
 * data folder, then forks the game with its reports going to a file. poll() watches the child
 * without blocking, and when it ends finish() turns the exit status, or else the collected
 * reports, into a verdict. Once verdict_ is set it is final, and pid_ is positive only while there
 * is a child still to be reaped. screen_machine() is the blocking form of the same path.
 */
#include "editor/screening.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "model/catalogue/settings_keys.h"
#include "model/nrbf/machine.h"
#include "platform/storage/files.h"
#include "platform/storage/settings.h"

namespace gy {

namespace {

using Why = ScreenVerdict::Why;

// A game built with the address sanitizer reserves terabytes of address space at its start, so
// its children run without the memory limit (the time limits still hold).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

ScreenVerdict refuse(Why why, std::string reason) { return {false, std::move(reason), why}; }

// A number of the report, or NaN where it is missing, null (how the report writes a number that
// is not finite) or otherwise not a finite number.
double number(const nlohmann::json& j) {
  if (!j.is_number()) return NAN;
  const double v = j.get<double>();
  return std::isfinite(v) ? v : NAN;
}

double member(const nlohmann::json& o, const char* key) {
  // A missing key becomes NaN as well, so callers need a single test for missing and broken
  // numbers.
  const auto it = o.find(key);
  return it == o.end() ? NAN : number(*it);
}

// The script of a screening run: the machine given its frames to arrive in the editor, then play
// with a state report every few frames.
std::string script(int load_frames, const ScreenLimits& limits) {
  std::string s = "wait " + std::to_string(load_frames) + "\npress constructor/play\n";
  // At least 1, because a step of 0 would keep the loop below from ending.
  const int every = std::max(1, limits.sample_every);
  // The frames are rounded up to whole intervals: 10 play frames sampled every 4 give three
  // reports, after frames 4, 8 and 12.
  for (int f = 0; f < limits.play_frames; f += every) s += "wait " + std::to_string(every) + "\nreport\n";
  return s + "quit\n";
}

std::string speed_text(double v) {
  std::ostringstream s;
  // Three significant digits: 57.128 prints as 57.1 and 1234.5 as 1.23e+03.
  s.precision(3);
  s << v;
  return s.str();
}

}  // namespace

std::string_view screen_refusal_text(Why why) {
  switch (why) {
    case Why::None: return {};
    case Why::Crashed: return "The machine crashed the test drive.";
    case Why::NotFinite: return "The machine broke the physics: its numbers are not finite.";
    case Why::TooFast: return "The machine flies apart on its own.";
    case Why::TooHeavy: return "The machine is too heavy to simulate.";
    case Why::TookTooLong: return "Testing the machine took too long.";
    case Why::NotTested: return "The machine could not be tested.";
  }
  return {};
}

// The checks run from unreadable through not finite and too fast to too heavy, and the first that
// fails names the refusal.
ScreenVerdict judge_screen_report(std::string_view report_json, const ScreenLimits& limits) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // tests.
  nlohmann::json r = nlohmann::json::parse(report_json, nullptr, false);
  if (r.is_discarded() || !r.is_object()) return refuse(Why::Crashed, "the simulation left no readable report");
  if (r.value("mode", std::string()) != "play") return refuse(Why::Crashed, "the machine never started to play");
  const auto m = r.find("machine");
  if (m == r.end() || !m->is_object()) return refuse(Why::Crashed, "the report has no machine");
  for (const char* key : {"position", "velocity", "up"}) {
    const auto v = m->find(key);
    if (v == m->end() || !v->is_array() || v->size() != 3) return refuse(Why::NotFinite, std::string("no ") + key);
    for (const auto& c : *v)
      if (std::isnan(number(c))) return refuse(Why::NotFinite, std::string("the machine's ") + key + " is not finite");
  }
  for (const char* key : {"speed", "top_speed"}) {
    const double speed = member(*m, key);
    if (std::isnan(speed)) return refuse(Why::NotFinite, std::string("the machine's ") + key + " is not finite");
    // A speed exactly at the limit still passes.
    if (speed > limits.max_speed)
      return refuse(Why::TooFast, "a part of the machine flies at " + speed_text(speed) + " units a second");
  }
  const nlohmann::json& machine = *m;
  // The list of mechanisms is optional, but an entry that is an object must carry a finite
  // "reached".
  if (const auto mech = machine.find("mechanisms"); mech != machine.end() && mech->is_array())
    for (const auto& e : *mech)
      if (e.is_object() && std::isnan(member(e, "reached")))
        return refuse(Why::NotFinite, "a mechanism's position is not finite");
  // NaN survives addition, so the one test of the sum below covers both counts.
  const double blocks = member(*m, "blocks") + member(*m, "detached");
  const double bodies = member(*m, "bodies");
  const double joints = member(*m, "joints");
  if (std::isnan(blocks) || std::isnan(bodies) || std::isnan(joints))
    return refuse(Why::NotFinite, "the machine's parts are not counted");
  // An estimate from part counts, not a measured time. With a base of 2 ms, 0.01 ms per collider
  // and 300 blocks, the first two terms come to 5 ms; reaching red_ms exactly already refuses.
  const double tick = limits.base_ms + limits.per_collider_ms * blocks + limits.per_body_ms * bodies + limits.per_joint_ms * joints;
  if (tick >= limits.red_ms) {
    std::ostringstream s;
    s << "the machine costs ~" << tick << " ms a physics tick, beyond the red line of " << limits.red_ms << " ms";
    return refuse(Why::TooHeavy, s.str());
  }
  return {true, {}, Why::None};
}

ScreenVerdict judge_screen_output(std::string_view output, const ScreenLimits& limits) {
  constexpr std::string_view kPrefix = "report ";
  int samples = 0, blocks = 0;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    // A last line without a newline is judged too; `at` then passes the end and the loop stops.
    if (end == std::string_view::npos) end = output.size();
    const std::string_view line = output.substr(at, end - at);
    at = end + 1;
    // Other output of the game is skipped and does not count as a sample.
    if (!line.starts_with(kPrefix)) continue;
    ++samples;
    ScreenVerdict v = judge_screen_report(line.substr(kPrefix.size()), limits);
    if (!v.ok) {
      // The third sample at an interval of 10 is reported as 30 frames of play.
      v.reason += " (after " + std::to_string(samples * std::max(1, limits.sample_every)) + " frames of play)";
      return v;
    }
    // The passed verdict guarantees that "machine" is an object here, which indexing a const JSON
    // value relies on.
    const auto r = nlohmann::json::parse(line.substr(kPrefix.size()), nullptr, false);
    // Each report overwrites the count, so the verdict carries that of the last one.
    blocks = static_cast<int>(member(r["machine"], "blocks") + member(r["machine"], "detached"));
  }
  if (samples == 0) return refuse(Why::Crashed, "the simulation left no report");
  // The same rounding up as in script(): 10 frames sampled every 4 expect (10 + 3) / 4 = 3
  // reports. Keep the two in step, or complete runs will be refused.
  const int expected = (limits.play_frames + std::max(1, limits.sample_every) - 1) / std::max(1, limits.sample_every);
  if (samples < expected)
    return refuse(Why::Crashed, "the simulation stopped after " + std::to_string(samples) + " of " +
                                    std::to_string(expected) + " reports");
  ScreenVerdict passed{true, {}, Why::None};
  passed.blocks = blocks;
  return passed;
}

// ---- the run ----

ScreeningRun::ScreeningRun(const std::filesystem::path& game, std::span<const uint8_t> machine, const ScreenLimits& limits)
    : limits_(limits) {
  namespace fs = std::filesystem;
  if (game.empty()) {
    verdict_ = refuse(Why::NotTested, "the game does not know its own executable");
    return;
  }
  // Parsing here first means a file that is no machine is refused without starting a process.
  auto machine_record = nrbf::read_machine(machine);
  if (!machine_record) {
    verdict_ = refuse(Why::Crashed, "the file is no machine: " + machine_record.message());
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "gearyard-screen-XXXXXX").string();
  // mkdtemp writes the unique name into tmpl itself. dir_ is set only after it succeeds, so the
  // destructor removes only a folder made here.
  if (!mkdtemp(tmpl.data())) {
    verdict_ = refuse(Why::Crashed, "no folder for the screening run");
    return;
  }
  dir_ = tmpl;
  const fs::path file = dir_ / "machine.rgm", script_file = dir_ / "screen.txt", data = dir_ / "data",
                 output = dir_ / "output.txt";
  // A named index makes at most one block, and a block takes a frame to arrive.
  int named = 0;
  std::set<std::string> names;
  if (const auto& t = machine_record.value().object_tupe)
    for (const auto& n : *t)
      if (n) {
        ++named;
        names.insert(*n);
      }
  // With 40 named entries, a cap of 30 and a margin of 10, the script waits 40 frames.
  const int load_frames = std::min(named, limits.max_load_frames) + limits.load_margin_frames;
  std::string why;
  try {
    // The data folder of a player who has answered the first-start questions and owns every block
    // the machine names, so nothing stands between loading and play.
    const DataFolder folder(data);
    fs::create_directories(folder.saves());
    Settings settings(folder.settings_file());
    for (const keys::Key* k : {&keys::Delete, &keys::FirstLoad, &keys::New13, &keys::NewMoney2017})
      keys::set_int(settings, *k, 1);
    std::set<std::string_view> game_keys;
    // Block names come from the machine file; one that equals a key of the game is left out below,
    // so it cannot overwrite that setting.
    for (const keys::Key* k : keys::kAll) game_keys.insert(k->name);
    for (const auto& n : names)
      if (!n.empty() && !game_keys.count(n)) settings.set_int(n, 1);
  } catch (const std::exception& e) {
    why = std::string("cannot prepare the screening folder: ") + e.what();
  }
  // From here on each step runs only while `why` is empty, so the first failure is the one
  // reported.
  if (why.empty() && !write_file_atomic(file, machine.data(), machine.size()))
    why = "cannot write the machine for the screening run";
  if (why.empty()) {
    std::ofstream f(script_file);
    f << script(load_frames, limits);
    if (!f) why = "cannot write the screening script";
  }
  if (!why.empty()) {
    verdict_ = refuse(Why::Crashed, why);
    return;
  }

  std::vector<std::string> args = {game.string(), "--headless", "--db-host", "127.0.0.1:1", "--ntp-server", "",
                                   "--data-dir", data.string(), "--machine", file.string(),
                                   "--script", script_file.string()};
  // The pointers refer to the strings in args, which must stay unchanged until the exec. The array
  // is built before the fork because the child must not allocate.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // This descriptor closes on exec, but the copy the child makes on its standard output does not
  // inherit that flag and stays open for the game.
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    verdict_ = refuse(Why::Crashed, "cannot open the screening output");
    return;
  }
  const rlim_t cpu = rlim_t(std::max(1, limits.cpu_seconds)), mem = rlim_t(limits.memory_bytes);
  // Taken before the fork, so the child can tell whether its parent is still the same process.
  const pid_t parent = ::getpid();
  // The steady clock keeps changes of the system time from moving the deadline.
  deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                     std::chrono::duration<double>(limits.wall_seconds));
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child (only async-signal-safe calls here): its own process group, gone with the game,
    // limits, the reports into the output file, nothing else of the game's open, then the game.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before the death signal was set up, that signal would never come; a
    // changed parent id reveals this.
    if (::getppid() != parent) ::_exit(127);
    // The soft limit raises SIGXCPU and the hard limit, a second later, SIGKILL; finish() reads
    // both as running out of time.
    rlimit c{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &c);
    rlimit as{mem, mem};
    if (kLimitAddressSpace) ::setrlimit(RLIMIT_AS, &as);
    // 256 << 20 is 268,435,456 bytes, the most any one file of the child may grow to, its report
    // output included.
    rlimit fsize{rlim_t(256) << 20, rlim_t(256) << 20};
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    // Input and error output go to the null device, so only standard output reaches the report
    // file.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 2);
    }
    ::dup2(out, 1);
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid < 0) {
    verdict_ = refuse(Why::Crashed, "cannot start the screening run");
    return;
  }
  pid_ = pid;
}

ScreeningRun::~ScreeningRun() {
  // The group is killed for any processes the game started, and the child by its own id in case it
  // has not yet made its group. Waiting afterwards reaps it before its folder is deleted.
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (!dir_.empty()) {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::optional<ScreenVerdict> ScreeningRun::poll() {
  if (verdict_ || pid_ <= 0) return verdict_;
  int status = 0;
  const pid_t w = ::waitpid(pid_, &status, WNOHANG);
  if (w == pid_) {
    // A reaped id may be reused by the system, so it is cleared at once and the destructor cannot
    // signal a stranger.
    pid_ = -1;
    verdict_ = finish(status);
  } else if (w < 0) {
    pid_ = -1;
    verdict_ = refuse(Why::Crashed, "the screening run was lost");
  } else if (std::chrono::steady_clock::now() > deadline_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    // The killed child has been reaped just above, so the destructor has nothing left to stop.
    pid_ = -1;
    verdict_ = refuse(Why::TookTooLong, "the simulation did not finish in time");
  }
  return verdict_;
}

ScreenVerdict ScreeningRun::finish(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // A SIGKILL from any other source is reported the same way, since the status does not tell who
    // sent it.
    if (sig == SIGXCPU || sig == SIGKILL) return refuse(Why::TookTooLong, "the simulation ran out of processor time");
    return refuse(Why::Crashed, "the simulation crashed (signal " + std::to_string(sig) + ")");
  }
  // 127 is the child's own answer when the game could not be started at all.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return refuse(Why::NotTested, "the game could not be started");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return refuse(Why::Crashed, "the simulation failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
  // Only a run that exited with status 0 gets its reports judged.
  std::ifstream in(dir_ / "output.txt");
  std::stringstream text;
  text << in.rdbuf();
  return judge_screen_output(text.str(), limits_);
}

ScreenVerdict screen_machine(const std::filesystem::path& game, const std::filesystem::path& machine,
                             const ScreenLimits& limits) {
  const auto bytes = read_file(machine);
  if (!bytes) return refuse(Why::Crashed, "cannot read " + machine.string());
  ScreeningRun run(game, *bytes, limits);
  // The loop ends because every early return of the constructor leaves a verdict, and a started
  // child gets one by its deadline at the latest, give or take a polling pause.
  for (;;) {
    if (auto v = run.poll()) return *v;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace gy
