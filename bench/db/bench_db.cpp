// Speed of the local shared database over HTTPS on loopback: small GETs and small PATCHes from
// several keep-alive connections, and the listing GET of a "Names" node with 100,000 records.
// Usage: bench_db [--connections N] [--seconds S] [--records N] [--sync full|normal]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "db_testkit.h"

namespace {

using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::Reply;
using gearyard::dbtest::TempDir;
using Clock = std::chrono::steady_clock;

struct Settings {
  int connections = 8;
  double seconds = 3.0;
  int records = 100000;
  std::string sync = "full";
};

struct Rate {
  long requests = 0;
  long failures = 0;
  double seconds = 0;
  double p50_ms = 0, p99_ms = 0;
};

// Runs `one` on every connection until the time is up (and at most 500,000 requests in all).
template <class Request>
Rate hammer(const DbServer& server, const Settings& s, Request one) {
  std::atomic<long> total{0};
  std::atomic<long> failed{0};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(s.connections));
  const auto end = Clock::now() + std::chrono::duration<double>(s.seconds);
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < s.connections; ++t) {
    threads.emplace_back([&, t] {
      Client client(server);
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
  for (auto& th : threads) th.join();
  Rate rate;
  rate.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rate.requests = total;
  rate.failures = failed;
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  if (!all.empty()) {
    rate.p50_ms = all[all.size() / 2];
    rate.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  }
  return rate;
}

void print_rate(const char* what, const Rate& r, const Settings& s) {
  std::printf("%-34s %9.0f req/s  (%ld requests, %d connections, p50 %.2f ms, p99 %.2f ms%s)\n", what,
              static_cast<double>(r.requests) / r.seconds, r.requests, s.connections, r.p50_ms, r.p99_ms,
              r.failures ? ", FAILURES" : "");
}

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
    if (a == "--connections") s.connections = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--seconds") s.seconds = std::max(0.2, std::atof(argv[i + 1]));
    else if (a == "--records") s.records = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--sync") s.sync = argv[i + 1];
  }

  TempDir dir;
  DbServer server(dir.path(), {"--sync", s.sync});
  std::printf("gearyard-db on https://%s, synchronous=%s\n", server.host().c_str(), s.sync.c_str());

  Client setup(server);
  setup.put("/OpenBase126/Names/small.json",
            R"({"name":"small","data_creation":"-8585000000000000000","rating":1,"creator_name":"c"})");

  print_rate("small GET (listing record)", hammer(server, s, [](Client& c, int, long) {
               return c.get("/OpenBase126/Names/small.json");
             }), s);
  print_rate("small GET shallow (name check)", hammer(server, s, [](Client& c, int, long) {
               return c.get("//OpenBase126/Names/small/.json?shallow=true");
             }), s);
  print_rate("small PATCH (vote)", hammer(server, s, [](Client& c, int t, long i) {
               return c.patch("/OpenBase126/Votes.json",
                              "{\"m" + std::to_string(t) + "/rating\":" + std::to_string(i) + "}");
             }), s);

  // The listing: records written in batches well within the body limit.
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
  std::printf("%-34s %9.0f ms  (%d records)\n", "filling Names",
              std::chrono::duration<double, std::milli>(Clock::now() - fill0).count(), s.records);

  double best = 1e30;
  size_t bytes = 0;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = Clock::now();
    const Reply r = setup.get("/OpenBase126/Names.json");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (r.status != 200) {
      std::fprintf(stderr, "listing failed: %ld\n", r.status);
      return 1;
    }
    bytes = r.body.size();
    best = std::min(best, ms);
    std::printf("GET Names, %d records: %8.1f ms  %7.1f MB/s  (%.1f MB)\n", s.records, ms,
                static_cast<double>(bytes) / 1e6 / (ms / 1000), static_cast<double>(bytes) / 1e6);
  }
  std::printf("%-34s %9.1f ms  %7.1f MB/s\n", "GET Names, best of 5", best,
              static_cast<double>(bytes) / 1e6 / (best / 1000));
  return 0;
}
