#pragma once
// The once-a-day vote: the day of the last vote is kept in the stored "LastTime" (a packed UTC
// date), and voting opens when the day of the network time is past it by the game's own rule,
// which compares the UTC calendar fields one by one.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace gy {

class Settings;

struct CalendarDay {
  int year = 0, month = 0, day = 0;  // UTC; month 1..12, day 1..31
  bool operator==(const CalendarDay&) const = default;
};
CalendarDay utc_day(std::chrono::system_clock::time_point t);

// Voting stays closed when the last vote's year, month and day are each at least those of now.
// Field by field on purpose: a vote on 05-20 and a network day of 04-25 opens (20 < 25).
bool vote_stays_closed(CalendarDay last_vote, CalendarDay now);

struct VoteOpening {
  bool can_rate = false;
  std::optional<std::chrono::system_clock::time_point> last_time;  // the decoded "LastTime"
};
// Opens the vote once, when the online controller is made: reads "LastTime" and compares it with
// the network time, or, the first time (or when the stored text is no date), stores the device's
// UTC time as the last vote and opens at once. `log` gets a line when the stored text is bad.
VoteOpening open_vote(Settings& settings, std::chrono::system_clock::time_point network_utc,
                      std::chrono::system_clock::time_point device_utc,
                      const std::function<void(const std::string&)>& log = {});

// A vote is cast: "LastTime" becomes the device's UTC time.
void record_vote(Settings& settings, std::chrono::system_clock::time_point device_utc);

}  // namespace gy
