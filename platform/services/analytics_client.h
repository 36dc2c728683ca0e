#pragma once
// A local stand-in of the analytics service: every event is one line of a log in the data folder
// that the player can read ("analytics.log": time, category, action and label, tab-separated).
#include <filesystem>
#include <string>
#include <vector>

namespace gy {

class AnalyticsClient {
 public:
  struct Event {
    std::string category, action, label;
    bool operator==(const Event&) const = default;
  };
  explicit AnalyticsClient(std::filesystem::path log = {}) : log_(std::move(log)) {}
  void start_tracking() { tracking = true; }
  void set_advertising_id(bool on) { advertising_id = on; }
  // Appends the event to the log (one write of one line) and keeps it for tests.
  void track(const std::string& category, const std::string& action, const std::string& label);
  const std::filesystem::path& log() const { return log_; }

  bool tracking = false, advertising_id = false;
  std::vector<Event> events;

 private:
  std::filesystem::path log_;
};

}  // namespace gy
