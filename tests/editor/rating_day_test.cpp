// The once-a-day vote by network time, and the network time the game reads: the field-by-field
// rule, "LastTime" on a first start and afterwards, and the `time` component against a real
// time server on loopback and against none.
#include "editor/rating_day.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "editor/ntp_time.h"
#include "model/catalogue/packed_date.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/time_server.h"

namespace gy {
namespace {

using namespace std::chrono;

system_clock::time_point utc(int y, int m, int d, int h = 12) {
  return sys_days(year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d))) + hours(h);
}

TEST(RatingDay, FieldByFieldRule) {
  struct Case {
    CalendarDay last, now;
    bool closed;
    const char* what;
  };
  const Case cases[] = {
      {{2021, 3, 5}, {2021, 3, 5}, true, "the same day stays closed"},
      {{2021, 3, 5}, {2021, 3, 6}, false, "the next day opens"},
      {{2021, 5, 20}, {2021, 4, 25}, false, "an earlier month with a later day opens (20 < 25)"},
      {{2021, 5, 20}, {2021, 4, 15}, true, "an earlier month and day keeps it closed"},
      {{2021, 12, 31}, {2022, 1, 1}, false, "a new year opens"},
      {{2021, 1, 31}, {2021, 2, 1}, false, "a new month opens though its day is smaller"},
      {{2022, 6, 20}, {2021, 4, 15}, true, "a network day before the vote in every field"},
      {{2022, 1, 1}, {2021, 12, 31}, false, "a clock gone back a day over new year opens (1 < 12)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vote_stays_closed(c.last, c.now), c.closed);
  }
  // The calendar fields are those of UTC: 23:30 UTC is still that day whatever the zone.
  EXPECT_EQ(utc_day(utc(2021, 3, 5, 23) + minutes(30)), (CalendarDay{2021, 3, 5}));
  EXPECT_EQ(utc_day(utc(2021, 3, 6, 0)), (CalendarDay{2021, 3, 6}));
}

TEST(RatingDay, LastTimeOnFirstStartAfterAVoteAndWhenDamaged) {
  Settings st;  // in memory
  std::vector<std::string> log;
  auto to_log = [&](const std::string& l) { log.push_back(l); };

  // First start: "LastTime" is created (a 19-digit UTC date) and voting is open at once.
  const VoteOpening first = open_vote(st, utc(2021, 3, 5), utc(2021, 3, 5, 9), to_log);
  EXPECT_TRUE(first.can_rate);
  const std::string stored = keys::get_text(st, keys::LastTime);
  EXPECT_EQ(stored.size(), 19u) << stored;
  EXPECT_EQ(unpack(*parse_packed(stored)).kind, DateKind::Utc);
  EXPECT_EQ(unpack_moment(*parse_packed(stored)), utc(2021, 3, 5, 9));

  // A vote on 2021-03-05 closes the day; a new controller the same day keeps it closed, one on the
  // next day opens it. The network day decides, not the device's.
  record_vote(st, utc(2021, 3, 5, 10));
  EXPECT_FALSE(open_vote(st, utc(2021, 3, 5, 22), utc(2021, 3, 9), to_log).can_rate);
  const VoteOpening next = open_vote(st, utc(2021, 3, 6, 1), utc(2021, 3, 5, 22), to_log);
  EXPECT_TRUE(next.can_rate);
  ASSERT_TRUE(next.last_time);
  EXPECT_EQ(*next.last_time, utc(2021, 3, 5, 10));
  EXPECT_EQ(keys::get_text(st, keys::LastTime), packed_text(pack_utc(utc(2021, 3, 5, 10)))) << "opening writes nothing";
  EXPECT_TRUE(log.empty());

  // A damaged value is written afresh with a line in the log, and does not close voting for good.
  keys::set_text(st, keys::LastTime, "yesterday");
  EXPECT_TRUE(open_vote(st, utc(2021, 3, 6), utc(2021, 3, 6, 8), to_log).can_rate);
  EXPECT_EQ(keys::get_text(st, keys::LastTime), packed_text(pack_utc(utc(2021, 3, 6, 8))));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("yesterday"), std::string::npos);
}

// The diagnostic component in a bare scene: it logs the server's milliseconds since 1900, or the
// failure, its reason and the device's local time in seconds since 1900.
struct TimeScene {
  std::filesystem::path data = test::fresh_dir("time");
  Services services{Services::Options{data, {}, true}};
  Scene scene;
  explicit TimeScene(const std::string& server) {
    services.network.ntp_host = server;
    scene.set_services(&services);
    scene.create("clock")->add<gy::time>();
  }
  ~TimeScene() {
    scene.clear();
    std::filesystem::remove_all(data);
  }
  // Frames until the component has logged (the query runs off the main thread).
  void run_until_logged(size_t lines) {
    const auto until = steady_clock::now() + seconds(10);
    while (services.log_lines.size() < lines && steady_clock::now() < until) {
      scene.frame(1.0f / 60);
      std::this_thread::sleep_for(milliseconds(2));
    }
  }
};

TEST(NetworkTime, TimeComponentLogsTheServersMilliseconds) {
  test_support::TimeServer chrony;
  TimeScene s(chrony.address());
  EXPECT_TRUE(s.services.log_lines.empty()) << "the query never answers inside the frame that asks";
  s.run_until_logged(1);
  ASSERT_EQ(s.services.log_lines.size(), 1u);
  const uint64_t ms = std::stoull(s.services.log_lines[0]);
  EXPECT_NEAR(static_cast<double>(ms), static_cast<double>(ms_since_1900(system_clock::now())), 5000.0);
}

TEST(NetworkTime, WithoutAnswerTheDeviceClockServes) {
  struct Case {
    std::string server;
    const char* what;
  };
  const Case cases[] = {
      {"127.0.0.1:" + std::to_string(test_support::TimeServer::free_udp_port()), "nothing listens"},
      {"", "no server set"},
      {"127.0.0.1:99999", "a bad setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeScene s(c.server);
    s.run_until_logged(3);
    ASSERT_EQ(s.services.log_lines.size(), 3u);
    EXPECT_EQ(s.services.log_lines[0], kNtpFailedLine);
    EXPECT_FALSE(s.services.log_lines[1].empty());
    const auto now = system_clock::now();
    const auto local_secs = ms_since_1900(now + seconds(Services::utc_offset_seconds(now))) / 1000;
    EXPECT_NEAR(static_cast<double>(std::stoull(s.services.log_lines[2])), static_cast<double>(local_secs), 5.0);
  }

  // The fallback is the device clock as the services give it (tests move it).
  TimeScene s("");
  s.services.shift_clock(hours(24 * 3));
  NetworkTime nt(&s.services);
  const auto r = nt.poll();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->from_server);
  EXPECT_EQ(utc_day(r->utc), utc_day(system_clock::now() + hours(24 * 3)));
  EXPECT_FALSE(nt.poll()) << "the result comes once";
}

}  // namespace
}  // namespace gy
