// Speed of the local shared database over HTTPS on loopback: small GETs and small PATCHes from 8
// and from 256 keep-alive connections (GETs also from hand-made clients that cost less than curl), the latency of a small GET while 300 slow clients trickle
// their request heads (and with 700 more that never say hello), the listing GET of a "Names" node
// with many records, and the largest writes and reads. Every figure is the median of several
// rounds, printed as "name: value unit".
// Usage: bench_db [--seconds S] [--rounds N] [--records N] [--sync full|normal]
//                 [--only small|slow|names|large]
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db_testkit.h"

namespace {

using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::Reply;
using gearyard::dbtest::SslContext;
using gearyard::dbtest::TempDir;
using gearyard::dbtest::TlsConnection;
using Clock = std::chrono::steady_clock;

struct Settings {
  double seconds = 2.0;
  int rounds = 3;
  int records = 100000;
  std::string sync = "full";
  std::string only;  // one group of figures; empty: all
  bool wants(const char* group) const { return only.empty() || only == group; }
};

// The figures of one timed round. The latencies stay 0 when no request was timed.
struct Rate {
  double per_second = 0;
  double p50_ms = 0, p99_ms = 0, max_ms = 0;
  long failures = 0;
};

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: {1, 2, 3, 4} gives 3. An empty list gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A keep-alive TLS connection that sends a fixed GET and reads its answer by hand: libcurl costs
// the client several times what the server spends on a small GET, so with many connections on
// one host the curl clients, not the server, set the rate.
class RawClient {
 public:
  explicit RawClient(const DbServer& server) : tls_(server) {
    fd_ = gearyard::dbtest::connect_from("127.0.0.1", server.port());
    ssl_ = SSL_new(tls_.ctx);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) {
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
  }
  ~RawClient() {
    if (ssl_) SSL_free(ssl_);
    if (fd_ >= 0) close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  Reply get(const std::string& path) {
    Reply r;
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (!ssl_ || SSL_write(ssl_, request.data(), static_cast<int>(request.size())) <= 0) return r;
    buffer_.clear();
    std::size_t head_end = std::string::npos;
    while (true) {
      char chunk[16384];
      const int n = SSL_read(ssl_, chunk, sizeof chunk);
      if (n <= 0) return r;
      buffer_.append(chunk, static_cast<std::size_t>(n));
      if (head_end == std::string::npos) head_end = buffer_.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      const std::size_t body = head_end + 4;
      const std::size_t length_at = buffer_.find("Content-Length: ");
      if (length_at != std::string::npos && length_at < head_end) {
        if (buffer_.size() < body + std::strtoul(buffer_.c_str() + length_at + 16, nullptr, 10)) continue;
      } else if (buffer_.size() < body + 5 || buffer_.compare(buffer_.size() - 5, 5, "0\r\n\r\n") != 0) {
        continue;  // chunked: the last chunk has not come yet
      }
      r.status = std::strtol(buffer_.c_str() + 9, nullptr, 10);
      r.body = buffer_.substr(body);
      return r;
    }
  }

 private:
  SslContext tls_;
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

// Runs `one` on every connection until the time is up (and at most 500,000 requests in all).
template <class Request, class Connection = Client>
Rate hammer(const DbServer& server, int connections, double seconds, Request one) {
  std::atomic<long> total{0};
  std::atomic<long> failed{0};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < connections; ++t) {
    threads.emplace_back([&, t] {
      Connection client(server);
      one(client, t, -1);  // connect and shake hands before the clock runs
      ++ready;
      while (!go) std::this_thread::yield();
      const auto end = Clock::now() + std::chrono::duration<double>(seconds);
      auto& lat = latencies[static_cast<size_t>(t)];
      for (long i = 0; Clock::now() < end && total < 500000; ++i) {
        const auto t0 = Clock::now();
        const Reply r = one(client, t, i);
        lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (r.status != 200 && r.status != 204) ++failed;
        ++total;
      }
    });
  }
  while (ready < connections) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto start = Clock::now();
  go = true;
  for (auto& th : threads) th.join();
  Rate rate;
  rate.per_second = static_cast<double>(total) / std::chrono::duration<double>(Clock::now() - start).count();
  rate.failures = failed;
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    rate.p50_ms = all[all.size() / 2];
    rate.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    rate.max_ms = all.back();
  }
  return rate;
}

template <class Request, class Connection = Client>
void report_rate(const char* name, const DbServer& server, const Settings& s, int connections, Request one) {
  std::vector<double> rates, p99s;
  long failures = 0;
  for (int r = 0; r < s.rounds; ++r) {
    const Rate rate = hammer<Request, Connection>(server, connections, s.seconds, one);
    rates.push_back(rate.per_second);
    p99s.push_back(rate.p99_ms);
    failures += rate.failures;
  }
  std::printf("%s_%d_connections: %.0f req/s\n", name, connections, median(rates));
  std::printf("%s_%d_connections_p99: %.2f ms\n", name, connections, median(p99s));
  if (failures) std::printf("%s_%d_connections_failures: %ld requests\n", name, connections, failures);
  std::fflush(stdout);
}

// The highest resident memory of a process since it began or since "5" went to its clear_refs.
long status_kb(long pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}
long peak_rss_kb(long pid) { return status_kb(pid, "VmHWM:"); }

// One member of a JSON object, without outer braces, so that the caller can join many with commas.
// For 1234 the name is machine1234, the rating 34 and the creator constructor234.
std::string record(int i) {
  const std::string name = "machine" + std::to_string(i);
  return "\"" + name + "\":{\"name\":\"" + name +
         "\",\"data_creation\":\"-8585000000000000000\",\"rating\":" + std::to_string(i % 50) +
         ",\"creator_name\":\"constructor" + std::to_string(i % 1000) + "\"}";
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--seconds") s.seconds = std::max(0.2, std::atof(argv[i + 1]));
    else if (a == "--rounds") s.rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--records") s.records = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--sync") s.sync = argv[i + 1];
    else if (a == "--only") s.only = argv[i + 1];
  }

  TempDir dir;
  DbServer server(dir.path(), {"--sync", s.sync, "--max-per-address", "1000"});
  std::fprintf(stderr, "gearyard-db on https://%s, synchronous=%s\n", server.host().c_str(), s.sync.c_str());

  Client setup(server);
  const std::string small = "/OpenBase126/Names/small.json";
  setup.put(small, R"({"name":"small","data_creation":"-8585000000000000000","rating":1,"creator_name":"c"})");

  const auto get = [&](Client& c, int, long) { return c.get(small); };
  const auto patch = [](Client& c, int t, long i) {
    return c.patch("/OpenBase126/Votes.json", "{\"m" + std::to_string(t) + "/rating\":" + std::to_string(i) + "}");
  };
  for (const int connections : {8, 256}) {
    if (!s.wants("small")) break;
    report_rate("small_get", server, s, connections, get);
    report_rate("small_patch", server, s, connections, patch);
  }
  // The same small GET from hand-made clients, which cost the host far less than libcurl.
  const auto raw_get = [&](RawClient& c, int, long) { return c.get(small); };
  for (const int connections : {8, 256}) {
    if (!s.wants("small")) break;
    report_rate<decltype(raw_get), RawClient>("small_get_raw", server, s, connections, raw_get);
  }

  // 300 clients that each hold a TLS connection and send one header line every 3 s, from a few
  // addresses, while 8 connections read.
  if (s.wants("slow")) {
    SslContext tls(server);
    std::vector<std::unique_ptr<TlsConnection>> slow;
    for (int i = 0; i < 300; ++i) {
      slow.push_back(std::make_unique<TlsConnection>(tls.ctx, "127.0.3." + std::to_string(1 + i % 10), server.port()));
      slow.back()->write_bytes("GET /x.json HTTP/1.1\r\n");
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
      for (int line = 0; !done; ++line) {
        for (auto& c : slow) c->write_bytes("X-Slow-" + std::to_string(line) + ": 1\r\n");
        for (int i = 0; i < 30 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    std::vector<double> p99s, rates;
    for (int r = 0; r < s.rounds; ++r) {
      const Rate rate = hammer(server, 8, s.seconds, get);
      p99s.push_back(rate.p99_ms);
      rates.push_back(rate.per_second);
    }
    std::printf("small_get_8_connections_300_trickling: %.0f req/s\n", median(rates));
    std::printf("small_get_8_connections_300_trickling_p99: %.2f ms\n", median(p99s));
    std::fflush(stdout);

    // 700 more that connect and never say hello: 1,000 waiting connections in all.
    std::vector<int> idle;
    for (int i = 0; i < 700; ++i) idle.push_back(gearyard::dbtest::connect_from("127.0.4." + std::to_string(1 + i % 20), server.port()));
    p99s.clear();
    double worst = 0;
    for (int r = 0; r < s.rounds; ++r) {
      const Rate rate = hammer(server, 8, s.seconds, get);
      p99s.push_back(rate.p99_ms);
      worst = std::max(worst, rate.max_ms);
    }
    done = true;
    trickle.join();
    for (const int fd : idle) close(fd);
    std::printf("small_get_8_connections_1000_waiting_p99: %.2f ms\n", median(p99s));
    std::printf("small_get_8_connections_1000_waiting_max: %.2f ms\n", worst);
    std::fflush(stdout);
  }

  // The listing: records written in batches well within the body limit.
  if (s.wants("names")) {
    const auto fill0 = Clock::now();
    for (int first = 0; first < s.records; first += 10000) {
      std::string body = "{";
      for (int i = first; i < std::min(s.records, first + 10000); ++i) {
        if (i > first) body += ',';
        body += record(i);
      }
      body += '}';
      const Reply r = setup.patch("/OpenBase126/Names.json?print=silent", body);
      if (r.status != 204) {
        std::fprintf(stderr, "filling Names failed: %ld %s\n", r.status, r.body.c_str());
        return 1;
      }
    }
    std::printf("fill_names_%d_records: %.0f ms\n", s.records,
                std::chrono::duration<double, std::milli>(Clock::now() - fill0).count());

    std::vector<double> times;
    size_t bytes = 0;
    for (int round = 0; round < std::max(3, s.rounds); ++round) {
      const auto t0 = Clock::now();
      const Reply r = setup.get("/OpenBase126/Names.json");
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (r.status != 200) {
        std::fprintf(stderr, "listing failed: %ld\n", r.status);
        return 1;
      }
      bytes = r.body.size();
    }
    const double ms = median(times);
    std::printf("get_names_%d_records: %.1f ms\n", s.records, ms);
    std::printf("get_names_%d_records_rate: %.1f MB/s\n", s.records, static_cast<double>(bytes) / 1e6 / (ms / 1000));
  }
  if (!s.wants("large")) return 0;

  // The largest write: a 16 MiB machine file in Base64, and a body of 4 million small values
  // (each round replaces the last); the median of the rounds.
  const auto timed = [&](const char* name, const auto& request) {
    std::vector<double> ms;
    bool failed = false;
    for (int round = 0; round < std::max(3, s.rounds); ++round) {
      const auto t0 = Clock::now();
      const Reply r = request();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::fprintf(stderr, "%s round %d: %.0f ms\n", name, round, ms.back());
      failed = failed || (r.status != 200 && r.status != 204);
    }
    std::printf("%s: %.0f ms%s\n", name, median(ms), failed ? " (failed)" : "");
    std::fflush(stdout);
  };
  const std::string data = "{\"data\":\"" + std::string(16 * 1024 * 1024 - 20, 'Q') + "\"}";
  timed("write_16mib_string", [&] { return setup.patch("/OpenBase126/Datas/big.json?print=silent", data); });
  std::string ones = "[";
  for (int i = 0; i < 4000000; ++i) ones += i ? ",1" : "1";
  ones += "]";
  timed("write_4m_values", [&] { return setup.put("/ones.json?print=silent", ones); });
  timed("read_4m_values", [&] { return setup.get("/ones.json"); });

  // Eight readers of the parent of both at once: the server's peak memory meanwhile.
  {
    std::printf("rss_before_reads: %.0f MB\n", static_cast<double>(status_kb(server.pid(), "VmRSS:")) / 1024);
    std::ofstream(("/proc/" + std::to_string(server.pid()) + "/clear_refs").c_str()) << "5";
    std::atomic<int> whole{0};
    std::atomic<size_t> bytes{0};
    const auto t0 = Clock::now();
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
      readers.emplace_back([&] {
        Client client(server);
        const Reply r = client.get("/.json");
        if (r.status == 200) ++whole;
        bytes = r.body.size();
      });
    }
    for (auto& t : readers) t.join();
    std::printf("read_root_8_parallel: %.0f ms (%d of 8 answered, %.1f MB each)\n",
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), whole.load(),
                static_cast<double>(bytes) / 1e6);
    std::printf("read_root_8_parallel_peak_rss: %.0f MB\n", static_cast<double>(peak_rss_kb(server.pid())) / 1024);
  }
  return 0;
}
