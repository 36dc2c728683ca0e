#include "platform/services/analytics_client.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace gy {

namespace {

// Tabs and line breaks would split a line of the log; they become spaces.
std::string field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

void AnalyticsClient::track(const std::string& category, const std::string& action, const std::string& label) {
  events.push_back({category, action, label});
  if (log_.empty()) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const std::string line = std::string(stamp) + "\t" + field(category) + "\t" + field(action) + "\t" + field(label) + "\n";
  std::error_code ec;
  std::filesystem::create_directories(log_.parent_path(), ec);
  // Appending one whole line in one write keeps earlier lines intact whatever happens.
  if (std::FILE* f = std::fopen(log_.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

}  // namespace gy
