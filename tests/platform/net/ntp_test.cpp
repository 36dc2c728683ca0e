// The time query against a real NTP server (chronyd on loopback), against servers that answer
// wrongly or not at all, and the decoding of the transmit timestamp.
#include "platform/net/ntp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/time_server.h"

namespace gy {
namespace {

using namespace std::chrono;
using test_support::TimeServer;

// A loopback UDP socket that takes one request and answers it with `reply` (nothing when empty).
class OddServer {
 public:
  explicit OddServer(std::vector<uint8_t> reply) : reply_(std::move(reply)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    timeval tv{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    thread_ = std::thread([this] {
      uint8_t buf[512];
      sockaddr_in from{};
      socklen_t flen = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
      if (n > 0) request_.assign(buf, buf + n);
      if (n > 0 && !reply_.empty())
        ::sendto(fd_, reply_.data(), reply_.size(), 0, reinterpret_cast<sockaddr*>(&from), flen);
    });
  }
  ~OddServer() {
    thread_.join();
    ::close(fd_);
  }
  NtpServer server() const { return {"127.0.0.1", port_}; }
  const std::vector<uint8_t>& request() {
    thread_.join();
    thread_ = std::thread([] {});
    return request_;
  }

 private:
  std::vector<uint8_t> reply_;
  std::vector<uint8_t> request_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

std::vector<uint8_t> packet_with(uint32_t seconds, uint32_t fraction) {
  std::vector<uint8_t> p(48, 0);
  p[0] = 0x1C;  // version 3, mode 4 (server)
  for (int i = 0; i < 4; ++i) {
    p[40 + i] = static_cast<uint8_t>(seconds >> (24 - 8 * i));
    p[44 + i] = static_cast<uint8_t>(fraction >> (24 - 8 * i));
  }
  return p;
}

TEST(Ntp, RealServerOnLoopbackGivesTheTimeOfTheClock) {
  TimeServer chrony;
  const auto before = system_clock::now();
  const NtpAnswer a = query_ntp(chrony.server());
  const auto after = system_clock::now();
  ASSERT_TRUE(a.ok) << a.error << "\n" << chrony.log();
  // chronyd serves this machine's clock, so the answer falls between the two readings.
  EXPECT_GE(a.time(), before - milliseconds(50));
  EXPECT_LE(a.time(), after + milliseconds(50));
  EXPECT_EQ(from_ms_since_1900(a.ms_since_1900), a.time());
  EXPECT_NEAR(static_cast<double>(a.ms_since_1900), static_cast<double>(ms_since_1900(before)), 5000.0);

  // The same through the thread: the answer arrives in a later poll, never in the constructor.
  NtpQuery q(chrony.server());
  const auto until = steady_clock::now() + seconds(5);
  while (!q.ready() && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
  ASSERT_TRUE(q.ready());
  EXPECT_TRUE(q.answer().ok) << q.answer().error;
  EXPECT_NEAR(static_cast<double>(q.answer().ms_since_1900), static_cast<double>(a.ms_since_1900), 5000.0);
}

TEST(Ntp, TheRequestIsOneClientPacketOfFortyEightBytes) {
  OddServer s(packet_with(0xEB8A'4F00u, 0));
  EXPECT_TRUE(query_ntp(s.server()).ok);
  const auto& req = s.request();
  ASSERT_EQ(req.size(), 48u);
  EXPECT_EQ(req[0], 0x1B);
  for (size_t i = 1; i < req.size(); ++i) EXPECT_EQ(req[i], 0) << "byte " << i;
}

TEST(Ntp, NoAnswerFallsBackWithAReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;  // empty: the server stays silent
    const char* error_has;
  };
  const Case cases[] = {
      {"silent server: the time-out", {}, "no answer"},
      {"short answer: our own zeros would be read as 1900", std::vector<uint8_t>(20, 0x24), "short answer"},
      {"zero transmit time: the server has no time", packet_with(0, 0), "no time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OddServer s(c.reply);
    const auto t0 = steady_clock::now();
    const NtpAnswer a = query_ntp(s.server(), milliseconds(300));
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.error.find(c.error_has), std::string::npos) << a.error;
    if (c.reply.empty()) {
      EXPECT_GE(steady_clock::now() - t0, milliseconds(250));
    }
  }

  // Nothing listening: the closed port is reported at once, well before the time-out.
  const auto t0 = steady_clock::now();
  const NtpAnswer closed = query_ntp({"127.0.0.1", TimeServer::free_udp_port()}, seconds(5));
  EXPECT_FALSE(closed.ok);
  EXPECT_LT(steady_clock::now() - t0, seconds(4));
  EXPECT_FALSE(closed.error.empty());

  // No server set, and a name that never resolves.
  EXPECT_FALSE(query_ntp({"", 123}).ok);
  const NtpAnswer unknown = query_ntp({"no-such-host.invalid", 123}, milliseconds(300));
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.error.find("cannot resolve"), std::string::npos) << unknown.error;
}

TEST(Ntp, DroppingAQueryThatWaitsIsSafe) {
  OddServer silent({});
  { NtpQuery q(silent.server(), milliseconds(200)); }  // gone long before its time-out
  std::this_thread::sleep_for(milliseconds(300));  // the thread ends alone
}

TEST(Ntp, TransmitTimestampDecoding) {
  struct Case {
    uint32_t seconds, fraction;
    uint64_t ms;
    const char* what;
  };
  const Case cases[] = {
      // 2020-01-01 00:00:00 UTC is 3 786 825 600 s after 1900.
      {3'786'825'600u, 0, 3'786'825'600'000ull, "whole seconds"},
      {3'786'825'600u, 0x8000'0000u, 3'786'825'600'500ull, "half a second"},
      {3'786'825'600u, 0xFFFF'FFFFu, 3'786'825'600'999ull, "a fraction just under one second truncates"},
      {3'786'825'600u, 4'294'967u, 3'786'825'600'000ull, "just under a millisecond truncates to none"},
      // After 2036-02-07 the seconds wrap; the top bit clear means the next era.
      {0x0000'0010u, 0, ((uint64_t{1} << 32) + 16) * 1000, "era 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = packet_with(c.seconds, c.fraction);
    uint8_t b[kNtpPacketSize];
    std::memcpy(b, p.data(), sizeof b);
    EXPECT_EQ(ntp_transmit_ms(b), c.ms);
  }
  // 1970 and back.
  EXPECT_EQ(ms_since_1900(system_clock::time_point{}), 2'208'988'800'000ull);
  EXPECT_EQ(from_ms_since_1900(3'786'825'600'000ull), system_clock::time_point(seconds(1'577'836'800)));
}

TEST(Ntp, ServerSetting) {
  struct Case {
    const char* text;
    std::optional<NtpServer> want;
  };
  const Case cases[] = {
      {"pool.example", NtpServer{"pool.example", 123}},
      {"127.0.0.1:12123", NtpServer{"127.0.0.1", 12123}},
      {"host:0", std::nullopt},
      {"host:70000", std::nullopt},
      {"host:12x", std::nullopt},
      {"host:", std::nullopt},
      {":123", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    const auto got = parse_ntp_server(c.text, &why);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->host, c.want->host);
      EXPECT_EQ(got->port, c.want->port);
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

}  // namespace
}  // namespace gy
