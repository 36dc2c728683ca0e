// The REST subset over real HTTPS, against the real server binary.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "db_testkit.h"

namespace {

using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::Reply;
using gearyard::dbtest::run_db;
using gearyard::dbtest::TempDir;

constexpr const char* kError = "<error>";  // expect {"error": "..."}
constexpr const char* kNoBody = nullptr;

struct Case {
  const char* method;
  std::string path;
  const char* body;  // nullptr: no body
  long status;
  std::string answer;  // exact text, or kError
};

void expect_reply(const Case& c, const Reply& r) {
  SCOPED_TRACE(std::string(c.method) + " " + c.path + (c.body ? std::string(" ") + c.body : ""));
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_EQ(r.status, c.status) << r.body;
  if (c.answer == kError) {
    const auto parsed = nlohmann::json::parse(r.body, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << r.body;
    ASSERT_EQ(parsed.size(), 1u) << r.body;
    EXPECT_TRUE(parsed.contains("error") && parsed["error"].is_string()) << r.body;
  } else {
    EXPECT_EQ(r.body, c.answer);
  }
}

Reply send(Client& client, const Case& c) {
  if (c.body) {
    const std::string body = c.body;
    return client.request(c.method, c.path, &body);
  }
  return client.request(c.method, c.path);
}

const char* const kRecord =
    R"({"name":"m1","data_creation":"-8586237700854775808","rating":1,"creator_name":"c"})";
const char* const kRecordAnswer =
    R"({"creator_name":"c","data_creation":"-8586237700854775808","name":"m1","rating":1})";

TEST(DbRest, SemanticsTable) {
  TempDir dir;
  DbServer server(dir.path());
  Client client(server);
  const std::vector<Case> cases = {
      // A missing node is null with 200, also shallow.
      {"GET", "/m.json", kNoBody, 200, "null"},
      {"GET", "/m.json?shallow=true", kNoBody, 200, "null"},
      // PUT echoes; answers put 32-bit integer keys first by value, then the rest by bytes.
      {"PUT", "/t.json", R"({"b":1,"a":"x","10":true,"9":false,"-3":1.5,"007":0,"2147483648":0})", 200,
       R"({"-3":1.5,"9":false,"10":true,"007":0,"2147483648":0,"a":"x","b":1})"},
      {"GET", "/t.json", kNoBody, 200,
       R"({"-3":1.5,"9":false,"10":true,"007":0,"2147483648":0,"a":"x","b":1})"},
      // Shallow: every child of an object becomes true; a leaf is answered as itself.
      {"GET", "/t.json?shallow=true", kNoBody, 200,
       R"({"-3":true,"9":true,"10":true,"007":true,"2147483648":true,"a":true,"b":true})"},
      {"GET", "/t/a.json?shallow=true", kNoBody, 200, R"("x")"},
      // PUT replaces the whole node.
      {"PUT", "/t.json", R"({"c":{"d":1}})", 200, R"({"c":{"d":1}})"},
      {"GET", "/t.json", kNoBody, 200, R"({"c":{"d":1}})"},
      // PATCH merges, a "/" key reaches deeper only, a null member deletes; it echoes the body.
      {"PATCH", "/t.json", R"({"c/e":2,"f":"g"})", 200, R"({"c/e":2,"f":"g"})"},
      {"GET", "/t.json", kNoBody, 200, R"({"c":{"d":1,"e":2},"f":"g"})"},
      {"PATCH", "/t.json", R"({"c/d":null,"f":null})", 200, R"({"c/d":null,"f":null})"},
      {"GET", "/t.json", kNoBody, 200, R"({"c":{"e":2}})"},
      {"PATCH", "/t.json", "{}", 200, "{}"},
      // Removing the last child removes the emptied parents too; empty objects are never stored.
      {"DELETE", "/t/c/e.json", kNoBody, 200, "null"},
      {"GET", "/t.json", kNoBody, 200, "null"},
      {"PUT", "/t.json", R"({"a":{},"b":{"c":{}},"d":null})", 200, R"({"a":{},"b":{"c":{}},"d":null})"},
      {"GET", "/.json?shallow=true", kNoBody, 200, "null"},
      // Writing below a leaf turns it into an object; writing a leaf over an object replaces it.
      {"PUT", "/l.json", "5", 200, "5"},
      {"PUT", "/l/x.json", "true", 200, "true"},
      {"GET", "/l.json", kNoBody, 200, R"({"x":true})"},
      {"PATCH", "/.json", R"({"l":"flat"})", 200, R"({"l":"flat"})"},
      {"GET", "/l.json", kNoBody, 200, R"("flat")"},
      {"DELETE", "/l.json", kNoBody, 200, "null"},
      // Integers stay integers (64 bits), other numbers stay doubles.
      {"PUT", "/n.json",
       R"({"big":9007199254740993,"min":-9223372036854775808,"one":1.0,"huge":1e300,"tenth":0.1,"over":18446744073709551615})",
       200,
       R"({"big":9007199254740993,"huge":1e+300,"min":-9223372036854775808,"one":1.0,"over":18446744073709551615,"tenth":0.1})"},
      {"GET", "/n.json", kNoBody, 200,
       R"({"big":9007199254740993,"huge":1e+300,"min":-9223372036854775808,"one":1.0,"over":1.8446744073709552e+19,"tenth":0.1})"},
      {"DELETE", "/n.json", kNoBody, 200, "null"},
      // Text survives with its escapes.
      {"PUT", "/e.json", R"("q\"b\\s\u0001\n\u00e9")", 200, "\"q\\\"b\\\\s\\u0001\\n\xC3\xA9\""},
      {"GET", "/e.json", kNoBody, 200, "\"q\\\"b\\\\s\\u0001\\n\xC3\xA9\""},
      {"DELETE", "/e.json", kNoBody, 200, "null"},
      // The game's requests: a listing record, a vote on one member, paths with "//" and "/.json".
      {"PATCH", "/OpenBase126/Names/m1.json", kRecord, 200,
       R"({"creator_name":"c","data_creation":"-8586237700854775808","name":"m1","rating":1})"},
      {"PATCH", "/OpenBase126/Names.json", R"({"m1/rating":2})", 200, R"({"m1/rating":2})"},
      {"GET", "//OpenBase126/Names/m1/.json", kNoBody, 200,
       R"({"creator_name":"c","data_creation":"-8586237700854775808","name":"m1","rating":2})"},
      {"GET", "//OpenBase126/Names/m1/.json?shallow=true", kNoBody, 200,
       R"({"creator_name":true,"data_creation":true,"name":true,"rating":true})"},
      {"GET", "//OpenBase126/Names/none/.json?shallow=true", kNoBody, 200, "null"},
      {"DELETE", "//OpenBase126/Names/m1/.json", kNoBody, 200, "null"},
      // The path is percent-decoded: a non-ASCII machine name.
      {"PUT", "/u/%D0%BC%D0%B0%D1%88/.json", R"("ok")", 200, R"("ok")"},
      {"GET", "/u.json", kNoBody, 200, "{\"\xD0\xBC\xD0\xB0\xD1\x88\":\"ok\"}"},
      {"GET", "/u%2F%D0%BC%D0%B0%D1%88.json", kNoBody, 200, R"("ok")"},
      {"DELETE", "/u.json", kNoBody, 200, "null"},
      // Only "%" with two hex digits is an escape: "%uXXXX", a bare "%" and "+" are themselves.
      {"PUT", "/pc/aA.json", "1", 200, "1"},
      {"GET", "/pc/a%u0041.json", kNoBody, 200, "null"},
      {"PUT", "/pc/a%u0041%zz+b%41.json", "2", 200, "2"},
      {"GET", "/pc.json", kNoBody, 200, R"({"a%u0041%zz+bA":2,"aA":1})"},
      {"DELETE", "/pc.json", kNoBody, 200, "null"},
      // Arrays are stored as index keys and answered as arrays while mostly dense.
      {"PUT", "/arr.json", "[1,[2,3],\"x\"]", 200, "[1,[2,3],\"x\"]"},
      {"GET", "/arr/1/0.json", kNoBody, 200, "2"},
      {"DELETE", "/arr/1.json", kNoBody, 200, "null"},
      {"GET", "/arr.json", kNoBody, 200, "[1,null,\"x\"]"},
      {"PUT", "/arr.json", R"({"0":"a","5":"b"})", 200, R"({"0":"a","5":"b"})"},
      {"GET", "/arr.json", kNoBody, 200, R"({"0":"a","5":"b"})"},
      {"DELETE", "/arr.json", kNoBody, 200, "null"},
      // print=silent: 204 and no body, for reads and writes alike.
      {"PUT", "/s.json?print=silent", "1", 204, ""},
      {"GET", "/s.json?print=silent", kNoBody, 204, ""},
      {"GET", "/s.json", kNoBody, 200, "1"},
      {"DELETE", "/s.json?print=silent", kNoBody, 204, ""},
      {"GET", "/s.json", kNoBody, 200, "null"},
      // A path without .json is no request of the tree.
      {"GET", "/t", kNoBody, 405, kError},
      {"PUT", "/t", "1", 405, kError},
      {"GET", "/", kNoBody, 405, kError},
      {"OPTIONS", "/t.json", kNoBody, 405, kError},
  };
  for (const auto& c : cases) expect_reply(c, send(client, c));
}

TEST(DbRest, PostAddsTimeOrderedUniqueKeys) {
  TempDir dir;
  DbServer server(dir.path());
  Client client(server);
  std::vector<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    const Reply r = client.post("/p.json", "{\"i\":" + std::to_string(i) + "}");
    ASSERT_EQ(r.status, 200) << r.body;
    const auto answer = nlohmann::json::parse(r.body);
    ASSERT_EQ(answer.size(), 1u);
    keys.push_back(answer.at("name").get<std::string>());
    ASSERT_EQ(keys.back().size(), 20u);
    if (i > 0) {
      ASSERT_LT(keys[keys.size() - 2], keys.back());
    }
  }
  const auto all = nlohmann::ordered_json::parse(client.get("/p.json").body);
  ASSERT_EQ(all.size(), keys.size());
  int i = 0;
  for (const auto& [key, value] : all.items()) {  // answer order is creation order
    EXPECT_EQ(key, keys[static_cast<size_t>(i)]);
    EXPECT_EQ(value, nlohmann::ordered_json({{"i", i}}));
    ++i;
  }
  const std::string one = "1";
  EXPECT_EQ(client.request("POST", "/p.json?print=silent", &one).status, 204);
  EXPECT_EQ(nlohmann::json::parse(client.get("/p.json?shallow=true").body).size(), keys.size() + 1);
}

// Every refused request leaves the tree exactly as it was.
TEST(DbRest, MalformedRequestsAre400AndChangeNothing) {
  TempDir dir;
  constexpr size_t kLimit = 1 << 20;
  DbServer server(dir.path(), {"--max-body", std::to_string(kLimit)});
  Client client(server);
  ASSERT_EQ(client.patch("/.json", R"({"keep":{"a":1,"b":[1,2]},"OpenBase126/Names":{"m":{"name":"m"}}})").status, 200);
  const std::string before = client.get("/.json").body;

  std::string deep_path;
  for (int i = 0; i < 33; ++i) deep_path += "/d";
  std::string depth_30;
  for (int i = 0; i < 30; ++i) depth_30 += "/d";
  const std::string nested_arrays = std::string(100000, '[') + std::string(100000, ']');
  std::string nested_objects;
  for (int i = 0; i < 100000; ++i) nested_objects += "{\"a\":";
  nested_objects += "1" + std::string(100000, '}');
  const std::string oversize = "\"" + std::string(kLimit, 'x') + "\"";
  const std::string long_key = "{\"" + std::string(769, 'k') + "\":1}";
  const std::string longest_key_path = "/" + std::string(769, 'k') + ".json";

  const std::vector<Case> cases = {
      // Broken JSON.
      {"PUT", "/keep.json", R"({"a":)", 400, kError},
      {"PUT", "/keep.json", "1 2", 400, kError},
      {"PATCH", "/keep.json", R"({"a":1,})", 400, kError},
      {"POST", "/keep.json", "nul", 400, kError},
      {"PUT", "/keep.json", "\"\xFF\"", 400, kError},          // not UTF-8
      {"PUT", "/keep.json", R"("\ud800")", 400, kError},       // lone surrogate
      {"PUT", "/keep.json", "1e400", 400, kError},             // no finite number
      // No body at all.
      {"PUT", "/keep.json", kNoBody, 400, kError},
      {"PATCH", "/keep.json", "", 400, kError},
      {"POST", "/keep.json", " ", 400, kError},
      // Invalid keys in the body.
      {"PUT", "/keep.json", R"({"a.b":1})", 400, kError},
      {"PUT", "/keep.json", R"({"x":{"$y":1}})", 400, kError},
      {"PUT", "/keep.json", R"({"a#":1})", 400, kError},
      {"PUT", "/keep.json", R"({"[":1})", 400, kError},
      {"PUT", "/keep.json", R"({"]":1})", 400, kError},
      {"PUT", "/keep.json", R"({"a/b":1})", 400, kError},      // "/" only in PATCH member keys
      {"PUT", "/keep.json", R"({"":1})", 400, kError},
      {"PUT", "/keep.json", R"({"\u0001":1})", 400, kError},
      {"PUT", "/keep.json", R"({"\u007f":1})", 400, kError},
      {"POST", "/keep.json", R"({"a.b":1})", 400, kError},
      {"PUT", "/keep.json", long_key.c_str(), 400, kError},
      {"PATCH", "/keep.json", R"({"a/b$":1})", 400, kError},
      {"PATCH", "/keep.json", R"({"/":1})", 400, kError},
      {"PATCH", "/keep.json", R"({"a":{"b.c":1},"z":1})", 400, kError},
      // An update whose paths overlap, or that is no object.
      {"PATCH", "/keep.json", R"({"a":1,"a/b":2})", 400, kError},
      {"PATCH", "/keep.json", "[1]", 400, kError},
      {"PATCH", "/keep.json", "1", 400, kError},
      {"PATCH", "/keep.json", "null", 400, kError},
      // Invalid keys in the path.
      {"GET", "/a$b.json", kNoBody, 400, kError},
      {"PUT", "/a%5Bb.json", "1", 400, kError},
      {"PUT", "/a%01b.json", "1", 400, kError},
      {"PUT", "/a%FFb.json", "1", 400, kError},
      {"DELETE", "/keep/a.b.json", kNoBody, 400, kError},
      {"PUT", longest_key_path, "1", 400, kError},
      // Too deep: the path, the path with the body, an update's member, a new POST child.
      {"GET", deep_path + ".json", kNoBody, 400, kError},
      {"PUT", deep_path + ".json", "1", 400, kError},
      {"PUT", depth_30 + ".json", R"({"a":{"b":{"c":1}}})", 400, kError},
      {"PATCH", depth_30 + ".json", R"({"a/b/c":1})", 400, kError},
      {"POST", deep_path.substr(2) + ".json", "1", 400, kError},
      // Over the body limit, and hostile nesting well within it.
      {"PUT", "/keep.json", oversize.c_str(), 400, kError},
      {"PATCH", "/keep.json", oversize.c_str(), 400, kError},
      {"PUT", "/keep.json", nested_arrays.c_str(), 400, kError},
      {"PATCH", "/keep.json", nested_objects.c_str(), 400, kError},
  };
  for (const auto& c : cases) {
    expect_reply(c, send(client, c));
    ASSERT_EQ(client.get("/.json").body, before) << "after " << c.method << " " << c.path;
  }
  // The server is still well after all of it.
  EXPECT_EQ(client.get("/keep/b.json").body, "[1,2]");
}

// Requests whose framing is ambiguous are refused, and their body never reaches the tree.
TEST(DbRest, AmbiguousBodyLengthIsRefused) {
  TempDir dir;
  DbServer server(dir.path());
  const std::string answer = gearyard::dbtest::raw_exchange(
      server, "PUT /h.json HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n"
              "Connection: close\r\n\r\n12");
  EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
  EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << answer;
  EXPECT_EQ(Client(server).get("/.json").body, "null");
}

TEST(DbRest, BanListIsReadOnlyForRequests) {
  TempDir dir;
  DbServer server(dir.path());
  Client client(server);
  ASSERT_EQ(run_db({"--data-dir", dir.path().string(), "ban", "add", "dev1"}).exit_code, 0);
  ASSERT_EQ(client.patch("/OpenBase126/Names/m.json", R"({"name":"m"})").status, 200);
  const std::string before = client.get("/.json").body;

  // The game's ban check reads it.
  EXPECT_EQ(client.get("//OpenBase126/Bans/dev1/.json?shallow=true").body, "true");
  EXPECT_EQ(client.get("//OpenBase126/Bans/dev2/.json?shallow=true").body, "null");

  // Every write that reaches the ban list, directly or by replacing a parent, is refused.
  const std::vector<Case> refused = {
      {"PUT", "/OpenBase126/Bans/dev2.json", "true", 401, R"({"error":"Permission denied"})"},
      {"PATCH", "/OpenBase126/Bans.json", R"({"dev2":true})", 401, R"({"error":"Permission denied"})"},
      {"POST", "/OpenBase126/Bans.json", "true", 401, R"({"error":"Permission denied"})"},
      {"DELETE", "/OpenBase126/Bans/dev1.json", kNoBody, 401, R"({"error":"Permission denied"})"},
      {"DELETE", "/OpenBase126/Bans.json", kNoBody, 401, R"({"error":"Permission denied"})"},
      {"PATCH", "/OpenBase126.json", R"({"Names/x":{"name":"x"},"Bans/dev2":true})", 401,
       R"({"error":"Permission denied"})"},
      {"PATCH", "/.json", R"({"OpenBase126/Bans":null})", 401, R"({"error":"Permission denied"})"},
      {"PATCH", "/.json", R"({"OpenBase126":{"Names":{}}})", 401, R"({"error":"Permission denied"})"},
      {"PUT", "/OpenBase126.json", R"({"Names":{}})", 401, R"({"error":"Permission denied"})"},
      {"DELETE", "/OpenBase126.json", kNoBody, 401, R"({"error":"Permission denied"})"},
      {"PUT", "/.json", "{}", 401, R"({"error":"Permission denied"})"},
      {"DELETE", "/.json", kNoBody, 401, R"({"error":"Permission denied"})"},
  };
  for (const auto& c : refused) {
    expect_reply(c, send(client, c));
    ASSERT_EQ(client.get("/.json").body, before) << "after " << c.method << " " << c.path;
  }
  // Its neighbours stay open to the game.
  EXPECT_EQ(client.patch("/OpenBase126.json", R"({"Names/x":{"name":"x"}})").status, 200);
  EXPECT_EQ(client.post("/OpenBase126.json", "1").status, 200);
  EXPECT_EQ(client.del("/OpenBase126/Names/x.json").status, 200);

  // The administrator changes it, also while the server runs.
  const auto listed = run_db({"--data-dir", dir.path().string(), "ban", "list"});
  EXPECT_EQ(listed.exit_code, 0);
  EXPECT_EQ(listed.out, "dev1\n");
  EXPECT_EQ(run_db({"--data-dir", dir.path().string(), "ban", "remove", "dev1"}).exit_code, 0);
  EXPECT_EQ(client.get("/OpenBase126/Bans.json").body, "null");
  EXPECT_NE(run_db({"--data-dir", dir.path().string(), "ban", "add", "bad.id"}).exit_code, 0);
}

TEST(DbRest, ConcurrentWritersLoseNothing) {
  TempDir dir;
  DbServer server(dir.path());
  constexpr int kThreads = 8;
  constexpr int kEach = 150;
  std::vector<std::vector<std::string>> posted(kThreads);
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Client client(server);
      for (int i = 0; i < kEach; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        // Siblings under one parent from every thread at once, by PATCH, PUT and POST.
        if (client.patch("/c.json", "{\"k" + id + "\":" + std::to_string(i) + "}").status != 200) ++failures[t];
        if (client.put("/q/t" + std::to_string(t) + "/" + std::to_string(i) + ".json", "true").status != 200) ++failures[t];
        const Reply r = client.post("/p.json", "\"" + id + "\"");
        if (r.status != 200) {
          ++failures[t];
          continue;
        }
        posted[t].push_back(nlohmann::json::parse(r.body).at("name").get<std::string>());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;

  Client client(server);
  const auto c = nlohmann::json::parse(client.get("/c.json").body);
  const auto q = nlohmann::json::parse(client.get("/q.json").body);
  const auto p = nlohmann::json::parse(client.get("/p.json").body);
  EXPECT_EQ(c.size(), static_cast<size_t>(kThreads * kEach));
  ASSERT_EQ(q.size(), static_cast<size_t>(kThreads));
  std::set<std::string> keys;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(q.at("t" + std::to_string(t)).size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) {
      const std::string id = std::to_string(t) + "-" + std::to_string(i);
      EXPECT_EQ(c.value("k" + id, -1), i);
      const std::string& key = posted[t][static_cast<size_t>(i)];
      keys.insert(key);
      EXPECT_EQ(p.value(key, std::string()), id);
    }
  }
  EXPECT_EQ(keys.size(), static_cast<size_t>(kThreads * kEach));  // every POST key unique
  EXPECT_EQ(p.size(), keys.size());
}

TEST(DbRest, SeveralDatabasesAreChosenByNameOrHost) {
  TempDir dir;
  DbServer server(dir.path(), {"--db", "alpha", "--db", "beta"});
  Client client(server);
  EXPECT_EQ(client.put("/x.json?ns=beta", "\"b\"").status, 200);
  EXPECT_EQ(client.put("/x.json", "\"a\"").status, 200);  // an IP host: the first database
  EXPECT_EQ(client.get("/x.json?ns=alpha").body, "\"a\"");
  EXPECT_EQ(client.get("/x.json?ns=beta").body, "\"b\"");
  const Reply unknown = client.get("/x.json?ns=gamma");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_NE(unknown.body.find("\"error\""), std::string::npos);
}

}  // namespace
