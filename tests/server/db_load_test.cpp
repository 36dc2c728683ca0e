// Hostile and heavy clients on loopback: slow and idle connections, pipelined requests, framing
// that could smuggle a request, parallel large reads under the memory budget.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db_testkit.h"

namespace {

using gearyard::dbtest::Client;
using gearyard::dbtest::closed_within;
using gearyard::dbtest::connect_from;
using gearyard::dbtest::SslContext;
using gearyard::dbtest::TlsConnection;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::raw_exchange;
using gearyard::dbtest::Reply;
using gearyard::dbtest::TempDir;
using Clock = std::chrono::steady_clock;


std::string source_address(int i) { return "127.0.1." + std::to_string(1 + i % 200); }

// Answers in the raw text of several responses, in order.
std::vector<std::string> bodies_of(const std::string& raw) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = raw.find("HTTP/1.1 ", at)) != std::string::npos) {
    const auto head_end = raw.find("\r\n\r\n", at);
    if (head_end == std::string::npos) break;
    const auto cl = raw.find("Content-Length: ", at);
    std::size_t length = 0;
    if (cl != std::string::npos && cl < head_end) length = std::stoul(raw.substr(cl + 16));
    out.push_back(raw.substr(head_end + 4, length));
    at = head_end + 4 + length;
  }
  return out;
}

TEST(DbLoad, SlowAndIdleClientsDoNotStopOthers) {
  TempDir dir;
  DbServer server(dir.path());
  const int port = server.port();
  ASSERT_EQ(Client(server).put("/x.json", "1").status, 200);

  // 300 TLS connections that trickle a request head, one line at a time, and 100 that never
  // say hello, from a few addresses.
  SslContext tls(server);
  std::vector<std::unique_ptr<TlsConnection>> slow;
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<TlsConnection>(tls.ctx, source_address(i), port));
    ASSERT_TRUE(slow.back()->ok()) << i;
    slow.back()->write_bytes("GET /x.json HTTP/1.1\r\n");
  }
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(connect_from(source_address(i + 7), port));
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    for (int line = 0; !done; ++line) {
      for (auto& c : slow) c->write_bytes("X-Slow-" + std::to_string(line) + ": 1\r\n");
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  Client client(server);
  double worst_ms = 0;
  for (int i = 0; i < 100; ++i) {
    const auto t0 = Clock::now();
    const Reply r = client.get("/x.json");
    worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ASSERT_EQ(r.status, 200) << r.error;
    ASSERT_EQ(r.body, "1");
  }
  done = true;
  trickle.join();
  // Generous for a loaded CI machine; the benchmark measures the real figure.
  EXPECT_LT(worst_ms, 1000.0);
  for (int fd : idle) close(fd);
}

TEST(DbLoad, HeadAndHandshakeHaveTotalDeadlines) {
  TempDir dir;
  DbServer server(dir.path(), {"--max-per-address", "3"});
  const int port = server.port();
  SslContext tls(server);

  // A head that trickles is cut off after its total deadline (10 s), not kept alive by bytes.
  TlsConnection trickler(tls.ctx, "127.0.2.1", port);
  ASSERT_TRUE(trickler.ok());
  const auto t0 = Clock::now();
  bool cut = false;
  trickler.write_bytes("GET /x.json HTTP/1.1\r\n");
  while (Clock::now() - t0 < std::chrono::seconds(20)) {
    if (!trickler.write_bytes("X: 1\r\n")) {
      cut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_TRUE(cut);
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(14));

  // A connection without a TLS hello is closed after the handshake deadline; the limit of three
  // per address turns a fourth away at once while another address is served.
  std::vector<int> quiet;
  for (int i = 0; i < 3; ++i) quiet.push_back(connect_from("127.0.2.2", port));
  const int fourth = connect_from("127.0.2.2", port);
  EXPECT_TRUE(closed_within(fourth, std::chrono::milliseconds(2000)));
  close(fourth);
  EXPECT_EQ(Client(server).get("/x.json").status, 200);
  EXPECT_TRUE(closed_within(quiet[0], std::chrono::milliseconds(12000)));
  for (int fd : quiet) close(fd);
}

TEST(DbLoad, PipelinedRequestsAreEachAnsweredInOrder) {
  TempDir dir;
  DbServer server(dir.path());
  std::string burst;
  constexpr int kRequests = 120;
  for (int i = 0; i < kRequests; ++i) {
    const std::string body = std::to_string(i);
    burst += "PUT /log/" + std::to_string(i % 7) + ".json HTTP/1.1\r\nHost: x\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body;
    burst += "GET /log/" + std::to_string(i % 7) + ".json HTTP/1.1\r\nHost: x\r\n\r\n";
  }
  burst += "GET /log.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  const auto answers = bodies_of(raw_exchange(server, burst));
  ASSERT_EQ(answers.size(), static_cast<size_t>(2 * kRequests + 1));
  for (int i = 0; i < kRequests; ++i) {
    EXPECT_EQ(answers[static_cast<size_t>(2 * i)], std::to_string(i));
    EXPECT_EQ(answers[static_cast<size_t>(2 * i + 1)], std::to_string(i)) << "read after write " << i;
  }
  EXPECT_EQ(answers.back(), "[119,113,114,115,116,117,118]");
}

TEST(DbLoad, FramingSlipsAreRefusedOrReadByThePath) {
  TempDir dir;
  DbServer server(dir.path());
  // A length beside a coding: refused, the connection closed, the request behind it never run.
  for (const std::string& head : {
           std::string("PUT /s.json HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"),
           std::string("PUT /s.json HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"),
           std::string("PUT /s.json HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\n"),
       }) {
    const std::string answer =
        raw_exchange(server, head + "1\r\n1\r\n0\r\n\r\nPUT /t.json HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\n2");
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << answer;
  }
  Client client(server);
  EXPECT_EQ(client.get("/.json").body, "null");

  // The absolute form names the node by its path.
  const std::string answer = raw_exchange(
      server, "PUT https://example.lan:9443/abs/a.json?print=silent HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n"
              "Connection: close\r\n\r\n7");
  EXPECT_EQ(answer.rfind("HTTP/1.1 204", 0), 0u) << answer;
  EXPECT_EQ(client.get("/.json").body, R"({"abs":{"a":7}})");
}

// Resident memory of a process [Units: kB]: the peak since the last reset, and now.
struct Memory {
  long peak = 0, now = 0;
};
Memory memory_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  Memory m;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stol(line.substr(6));
    if (line.rfind("VmRSS:", 0) == 0) m.now = std::stol(line.substr(6));
  }
  return m;
}
void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

#ifdef GEARYARD_SANITIZED
constexpr bool kMemoryIsMeasured = false;  // the sanitizer's allocator keeps what is freed
#else
constexpr bool kMemoryIsMeasured = true;
#endif

TEST(DbLoad, ParallelLargeReadsStayUnderTheMemoryBudget) {
  TempDir dir;
  constexpr long kBudgetMb = 64;
  DbServer server(dir.path(), {"--memory-budget", std::to_string(kBudgetMb)});
  std::string array = "[";
  for (int i = 0; i < 300000; ++i) array += i ? ",\"abcdefghij\"" : "\"abcdefghij\"";
  array += "]";
  ASSERT_EQ(Client(server).put("/big/a.json?print=silent", array).status, 204);
  // The burst's heap goes back to the system.
  const Memory after_write = memory_of(server.pid());
  if (kMemoryIsMeasured) {
    // (Kept, it stays at three quarters of the peak; given back, at about half.)
    EXPECT_LT(after_write.now * 3, after_write.peak * 2) << after_write.now << " kB of " << after_write.peak;
    EXPECT_LT(after_write.peak, kBudgetMb * 1024);
  }

  reset_peak(server.pid());
  const std::string expected = "{\"a\":" + array + "}";
  std::vector<std::thread> readers;
  std::atomic<int> whole{0};
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      Client client(server);
      for (int i = 0; i < 3; ++i) {
        const Reply r = client.get("/big.json");
        if (r.status == 200 && r.body == expected) ++whole;
      }
    });
  }
  for (auto& t : readers) t.join();
  EXPECT_EQ(whole, 24);
  if (kMemoryIsMeasured) {
    EXPECT_LT(memory_of(server.pid()).peak, kBudgetMb * 1024);
  }
}

TEST(DbLoad, RequestsOverTheBudgetAre503WithRetryAfter) {
  TempDir dir;
  DbServer server(dir.path(), {"--memory-budget", "16"});
  // A body whose parsed tree would not fit is refused before it is parsed; its bytes are read
  // past, so the connection goes on.
  std::string array = "[";
  for (int i = 0; i < 1000000; ++i) array += i ? ",1" : "1";
  array += "]";
  const std::string raw = raw_exchange(
      server, "PUT /a.json HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(array.size()) + "\r\n\r\n" +
                  array + "GET /a.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(raw.rfind("HTTP/1.1 503", 0), 0u) << raw.substr(0, 300);
  EXPECT_NE(raw.find("Retry-After: "), std::string::npos);
  const auto answers = bodies_of(raw);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(answers[0]).count("error"), 1u);
  EXPECT_EQ(answers[1], "null");
}

}  // namespace
