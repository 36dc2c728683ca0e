// A server killed with SIGKILL in the middle of large writes keeps every acknowledged write and
// never a part of one.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "db_testkit.h"

namespace {

using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::TempDir;

constexpr int kLeaves = 20000;

// One generation of the node: every leaf names the generation, so a mix shows.
std::string generation_body(int gen) {
  std::string body = "{";
  const std::string pad(40, static_cast<char>('a' + gen % 26));
  for (int i = 0; i < kLeaves; ++i) {
    if (i) body += ',';
    body += "\"k" + std::to_string(i) + "\":\"g" + std::to_string(gen) + "-" + pad + "\"";
  }
  return body + "}";
}

int generation_of(const std::string& leaf) {
  return std::stoi(leaf.substr(1, leaf.find('-') - 1));
}

TEST(DbDurability, KillDuringLargePatchesLeavesOldOrNewNeverAMix) {
  TempDir dir;
  DbServer server(dir.path());
  {
    Client client(server);
    ASSERT_EQ(client.patch("/big.json?print=silent", generation_body(0)).status, 204);
  }
  int last_sent = 0;
  std::mt19937 rng(12345);
  for (int round = 0; round < 4; ++round) {
    std::atomic<int> acknowledged{-1};
    std::atomic<bool> stop{false};
    const int first = last_sent + 1;
    std::thread writer([&] {
      Client client(server);
      for (int gen = first; !stop; ++gen) {
        last_sent = gen;
        const auto r = client.patch("/big.json?print=silent", generation_body(gen));
        if (r.status != 204) return;  // the kill
        acknowledged = gen;
      }
    });
    // Once the stream runs, kill at a different moment of a write in every round.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (acknowledged < first && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool streaming = acknowledged >= first;
    if (streaming) std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 300));
    server.kill9();
    stop = true;
    writer.join();
    ASSERT_TRUE(streaming) << "no write finished within a minute";

    server.start();
    Client client(server);
    const auto node = nlohmann::json::parse(client.get("/big.json").body);
    ASSERT_EQ(node.size(), static_cast<size_t>(kLeaves)) << "round " << round;
    const int stored = generation_of(node.at("k0").get<std::string>());
    for (const auto& [key, value] : node.items()) {
      ASSERT_EQ(generation_of(value.get<std::string>()), stored) << "round " << round << " key " << key;
    }
    EXPECT_GE(stored, acknowledged.load()) << "an acknowledged write was lost";
    EXPECT_LE(stored, last_sent);
  }
}

}  // namespace
