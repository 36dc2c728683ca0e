#pragma once
// The game's network time: the query against the time server of the settings, asked off the main
// thread and read in a later frame, falling back to the device clock (with "Could not get NTP
// time" and the reason in the log) when the server cannot be reached. Without a server in the
// settings the device clock serves at once, and nothing is logged: no query failed. And `time`, a
// diagnostic component that only logs what the query gives.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/net/ntp.h"

namespace gy {

class Services;

inline constexpr std::string_view kNtpFailedLine = "Could not get NTP time";

struct NetworkTimeResult {
  bool asked = false;        // a server was set and asked
  bool from_server = false;
  std::chrono::system_clock::time_point utc;  // the server's time, or the device's UTC time
  uint64_t ms_since_1900 = 0;                 // the server's answer (from_server only)
  std::string error;                          // why the device clock serves
};

class NetworkTime {
 public:
  // Starts the query now; `services` may be null (bare scenes: the system clock serves at once).
  explicit NetworkTime(Services* services);
  // Nothing while the query waits; then the result, once (a failed query is logged then).
  std::optional<NetworkTimeResult> poll();
  // The two lines a failed query writes to the log.
  static void log_failure(Services& services, const std::string& error);
  bool done() const { return done_; }

 private:
  Services* services_;
  std::unique_ptr<NtpQuery> query_;
  std::string setting_error_;
  bool done_ = false;
};

struct time : ComponentOf<time> {
  GY_COMPONENT_NAME("time")

  void on_create() override;
  void update(float dt) override;

 private:
  std::unique_ptr<NetworkTime> query_;
};

}  // namespace gy
