/*
 * Decides whether a vote is open by comparing UTC days, and stores the time of the last one. The
 * stored day is judged against the network time, while what gets stored is the device's time.
 */
#include "editor/rating_day.h"

#include <ctime>

#include "model/catalogue/packed_date.h"
#include "model/catalogue/settings_keys.h"

namespace gy {

CalendarDay utc_day(std::chrono::system_clock::time_point t) {
  // Flooring first drops the fraction of a second downwards, also for times before 1970.
  const std::time_t secs = std::chrono::system_clock::to_time_t(
      std::chrono::floor<std::chrono::seconds>(t));
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

bool vote_stays_closed(CalendarDay last_vote, CalendarDay now) {
  // A vote on 12-31 opens on 01-01, as the year is smaller; on the same day all three fields are
  // equal and it stays closed.
  return last_vote.year >= now.year && last_vote.month >= now.month && last_vote.day >= now.day;
}

VoteOpening open_vote(Settings& settings, std::chrono::system_clock::time_point network_utc,
                      std::chrono::system_clock::time_point device_utc,
                      const std::function<void(const std::string&)>& log) {
  VoteOpening v;
  if (keys::has(settings, keys::LastTime)) {
    const std::string text = keys::get_text(settings, keys::LastTime);
    if (const auto packed = parse_packed(text)) {
      v.last_time = unpack_moment(*packed);
      v.can_rate = !vote_stays_closed(utc_day(*v.last_time), utc_day(network_utc));
      return v;
    }
    // A damaged value would otherwise close voting for good; it is written afresh like a first start.
    if (log) log("LastTime is no date (\"" + text + "\"); it is set to now");
  }
  // Reached only without a readable stored date.
  record_vote(settings, device_utc);
  v.last_time = device_utc;
  v.can_rate = true;
  return v;
}

void record_vote(Settings& settings, std::chrono::system_clock::time_point device_utc) {
  keys::set_text(settings, keys::LastTime, packed_text(pack_utc(device_utc)));
}

}  // namespace gy
