// The shared database's client over real HTTPS against gearyard-db: the exact requests, answers
// handed out only by poll() in a later frame, and every failure class with its message.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "db_testkit.h"
#include "platform/net/database.h"
#include "tests/platform/net/tls_stub.h"

namespace gy::net {
namespace {

using gearyard::dbtest::DbServer;
using gearyard::dbtest::TempDir;
using namespace std::chrono_literals;

// Polls like the game's frames do until nothing is pending (or the time is up).
bool settle(Database& db, std::chrono::milliseconds limit = 20s) {
  // A steady clock, so that a change of the system time cannot stretch or cut the limit.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (db.pending() > 0) {
    db.poll();
    // Gives up with false instead of hanging, so the caller's ASSERT_TRUE reports the stuck
    // request.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Counts calls instead of setting flags, so a handler that runs twice for one request is noticed.
struct Outcome {
  int successes = 0, failures = 0;
  std::string raw;
  Json value;
  DbFailure failure;
};

// Attaches recording handlers for all three operations.
void record(DbNode& n, Outcome& o) {
  // Both handlers hold a reference to the Outcome, so it has to live until the request is settled
  // or its handle detached.
  auto ok = [&o](DbSnapshot& s) {
    ++o.successes;
    o.raw = s.raw;
    // The snapshot is handed over as non-const, so the parsed value can be moved out instead of
    // copied. The raw text is kept as well, to compare the answer as it was sent.
    o.value = std::move(s.value);
  };
  auto bad = [&o](const DbFailure& f) {
    ++o.failures;
    o.failure = f;
  };
  n.on_fetch = n.on_update = n.on_remove = ok;
  n.on_fetch_error = n.on_update_error = n.on_remove_error = bad;
}

TEST(NetDatabase, UrlsHaveTwoSlashesBeforeTheRootAndPercentEncodedKeys) {
  auto db = Database::open({"db.example:8443", {}, {}, 0});
  auto base = db->root()->child("OpenBase126");
  EXPECT_EQ(db->root()->path(), "");
  EXPECT_EQ(base->child("Names")->path(), "/OpenBase126/Names");
  // A slash inside a child name starts a new level, so one call with "Icos/My car" equals two
  // calls.
  EXPECT_EQ(base->child("Icos/My car")->path(), base->child("Icos")->child("My car")->path());
  struct Case {
    std::string path, query, url;
  } cases[] = {
      {"/OpenBase126/Names", "", "https://db.example:8443//OpenBase126/Names/.json"},
      {"/OpenBase126/Bans/dev-1", "shallow=true", "https://db.example:8443//OpenBase126/Bans/dev-1/.json?shallow=true"},
      {"/OpenBase126/Datas/My car+\xc3\xbc", "", "https://db.example:8443//OpenBase126/Datas/My%20car%2B%C3%BC/.json"},
      {"", "", "https://db.example:8443//.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(db->url(c.path, c.query), c.url);
}

TEST(NetDatabase, StatusesAreClassifiedWithTheirFixedMessages) {
  struct Case {
    bool answered;
    long status;
    std::string body, error;
    bool ok;
    std::string message;
  } cases[] = {
      {true, 200, "null", "", true, ""},
      {true, 204, "", "", true, ""},
      {true, 200, "", "", false, db_error::NoResponse},
      {true, 400, "{}", "", false, db_error::BadRequest},
      {true, 401, "{}", "", false, db_error::Unauthorized},
      {true, 403, "{}", "", false, db_error::Forbidden},
      {true, 404, "{}", "", false, db_error::NotFound},
      {true, 417, "{}", "", false, db_error::NoDatabase},
      {true, 201, "{}", "", false, db_error::Undocumented},
      {true, 503, "{}", "", false, "HTTP/1.1 503 Service Unavailable"},
      {false, 0, "", "Could not resolve host: nowhere", false, "Could not resolve host: nowhere"},
  };
  // An empty body is fine with 204 but a failure with 200, and 201 is refused although it is a 2xx
  // status. Without an answer the transport's own text is passed on unchanged.
  for (const auto& c : cases) {
    HttpResponse a;
    a.answered = c.answered;
    a.status = c.status;
    a.body = c.body;
    a.error = c.error;
    // The message for a status without a fixed text is built from the status line, so this row
    // needs the reason phrase.
    if (c.status == 503) a.reason = "Service Unavailable";
    const Classified got = classify(a);
    EXPECT_EQ(got.ok, c.ok) << c.status;
    EXPECT_EQ(got.message, c.message) << c.status;
  }
}

class NetDatabaseServer : public ::testing::Test {
 protected:
  // Each test starts its own server in its own folder, so records written by one cannot change the
  // answers in another.
  void SetUp() override {
    server_ = std::make_unique<DbServer>(dir_.path(), std::vector<std::string>{"--rules", GEARYARD_DB_GAME_RULES});
    // The server's certificate is signed by its own CA, which the client has to be given to accept
    // the connection.
    db_ = Database::open({server_->host(), server_->ca().string(), {}, 0});
    // Must be on before the first request, because the tests read db_->sent to check the method,
    // URL and body.
    db_->record_sent = true;
    base_ = db_->root()->child("OpenBase126");
  }
  // Declared first and so destroyed last, after the server that works in this folder.
  TempDir dir_;
  std::unique_ptr<DbServer> server_;
  std::shared_ptr<Database> db_;
  std::shared_ptr<DbNode> base_;
};

TEST_F(NetDatabaseServer, RequestsAreExactAndAnswersArriveOnlyThroughPoll) {
  const std::string name = "Gr\xc3\xbcn car";
  // A missing node answers "null", shallow or not.
  Outcome missing, shallow;
  auto n1 = base_->child("Names/" + name);
  record(*n1, missing);
  n1->fetch();
  auto n2 = base_->child("Bans")->child("device-1");
  record(*n2, shallow);
  n2->fetch("shallow=true");
  n1.reset();
  n2.reset();  // the requests keep their handles
  // Time for the answers to come in, so that a handler called by something other than poll() would
  // be counted below.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(missing.successes + missing.failures, 0) << "a handler ran outside poll()";
  ASSERT_TRUE(settle(*db_));
  EXPECT_EQ(missing.successes, 1);
  EXPECT_EQ(missing.raw, "null");
  EXPECT_TRUE(missing.value.is_null());
  EXPECT_EQ(shallow.raw, "null");

  // The listing record, members in the order written, non-ASCII as \u escapes.
  Json rec = Json::object();
  // Members are written out in the order they are set here, and the body is later compared as
  // exact text, so the order of these calls matters.
  rec.set("name", name);
  // Kept as a string so that its digits come back exactly, whatever a JSON reader does with large
  // numbers.
  rec.set("data_creation", "-8586237700854775808");
  rec.set("rating", 1);
  rec.set("creator_name", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd");
  Outcome put;
  auto n3 = base_->child("Names")->child(name);
  record(*n3, put);
  n3->update(rec);
  ASSERT_TRUE(settle(*db_));
  ASSERT_EQ(put.successes, 1) << put.failure.message;
  const auto& s = db_->sent.back();
  EXPECT_EQ(s.method, "PATCH");
  EXPECT_EQ(s.url, "https://" + server_->host() + "//OpenBase126/Names/Gr%C3%BCn%20car/.json");
  EXPECT_EQ(s.body, "{\"name\":\"Gr\\u00fcn car\",\"data_creation\":\"-8586237700854775808\",\"rating\":1,"
                    "\"creator_name\":\"\\u0418\\u0432\\u0430\\u043d\"}");

  // The vote: one member "<name>/rating" PATCHed onto Names; the other members stay.
  Outcome vote;
  auto n4 = base_->child("Names")->child(name + "/rating");
  record(*n4, vote);
  // A plain number cannot be the body of a PATCH that merges members, so it goes to the parent:
  // the URL stops at Names and the key in the body is the rest of the path, "<name>/rating".
  n4->update(Json(2));
  ASSERT_TRUE(settle(*db_));
  ASSERT_EQ(vote.successes, 1) << vote.failure.message;
  EXPECT_EQ(db_->sent.back().url, "https://" + server_->host() + "//OpenBase126/Names/.json");
  EXPECT_EQ(db_->sent.back().body, "{\"Gr\\u00fcn car/rating\":2}");

  Outcome listing;
  auto n5 = base_->child("Names");
  record(*n5, listing);
  n5->fetch();
  ASSERT_TRUE(settle(*db_));
  const Json* got = listing.value.find(name);
  ASSERT_TRUE(got && got->is_object()) << listing.raw;
  // The rating went from 1 to 2 while the members below kept their values, so the PATCH merged
  // into the record instead of replacing it.
  EXPECT_EQ(got->find("rating")->as_int(), 2);
  EXPECT_TRUE(got->find("rating")->is_int());
  EXPECT_EQ(got->find("data_creation")->as_string(), "-8586237700854775808");
  EXPECT_EQ(got->find("creator_name")->as_string(), "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd");

  // Overwriting a published record is refused by the rules: a failure with its fixed message.
  Outcome refused;
  auto n6 = base_->child("Names")->child(name);
  record(*n6, refused);
  // The very record that was accepted above; what makes it fail now is that the name is already
  // taken.
  n6->update(rec);
  ASSERT_TRUE(settle(*db_));
  EXPECT_EQ(refused.failures, 1);
  EXPECT_EQ(refused.failure.status, 401);
  EXPECT_EQ(refused.failure.message, db_error::Unauthorized);

  // The roll-back's deletion (allowed while the machine piece is not written).
  Outcome gone;
  auto n7 = base_->child("Names")->child(name);
  record(*n7, gone);
  n7->remove();
  ASSERT_TRUE(settle(*db_));
  EXPECT_EQ(gone.successes, 1) << gone.failure.message;
  EXPECT_EQ(db_->sent.back().method, "DELETE");

  // A detached handle's answer goes nowhere.
  Outcome detached;
  auto n8 = base_->child("Names");
  record(*n8, detached);
  n8->fetch();
  // The request is already out. It still has to finish for settle() to return true, but neither
  // handler may run.
  n8->detach();
  ASSERT_TRUE(settle(*db_));
  EXPECT_EQ(detached.successes + detached.failures, 0);
}

TEST_F(NetDatabaseServer, TransportFailuresCarryTheTransportsMessage) {
  // The certificate is always checked: without the server's CA the system's trust refuses it.
  auto untrusted = Database::open({server_->host(), "", {}, 0});
  Outcome cert;
  auto n = untrusted->root()->child("OpenBase126")->child("Names");
  record(*n, cert);
  n->fetch();
  ASSERT_TRUE(settle(*untrusted));
  EXPECT_EQ(cert.failures, 1);
  // The full wording is up to the TLS library, so just the word "certificate" is looked for.
  EXPECT_NE(cert.failure.message.find("certificate"), std::string::npos) << cert.failure.message;
  // Status 0 means that no HTTP answer arrived, which tells a transport failure from a refusal by
  // the server.
  EXPECT_EQ(cert.failure.status, 0);

  // Nobody listening.
  const std::string host = server_->host();
  // The client keeps the old address, so its next connection finds no listener.
  server_->stop();
  Outcome dead;
  auto m = base_->child("Names");
  record(*m, dead);
  m->fetch();
  ASSERT_TRUE(settle(*db_));
  EXPECT_EQ(dead.failures, 1);
  EXPECT_FALSE(dead.failure.message.empty());
  EXPECT_EQ(dead.failure.status, 0);
}

TEST(NetDatabase, ASilentServerTimesOutAndClosingDoesNotWaitForIt) {
  // A socket that listens and never answers: TCP connects, the TLS handshake never ends.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at 0, so the system picks a free one. getsockname() below reads it back for
  // the host string.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes connections into this backlog without an accept() call, so the client
  // gets past TCP and waits in the handshake.
  ASSERT_EQ(listen(fd, 8), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  DbSettings s{host, "", {}, 0};
  // Far below the 10 s that settle() waits, so the failure comes from the client's own time-out
  // and not from the test's limit.
  s.http.connect_timeout_ms = 400;
  auto db = Database::open(s);
  Outcome slow;
  auto n = db->root()->child("OpenBase126")->child("Names");
  record(*n, slow);
  n->fetch();
  ASSERT_TRUE(settle(*db, 10s));
  EXPECT_EQ(slow.failures, 1);
  EXPECT_TRUE(slow.failure.message.find("timeout") != std::string::npos ||
              slow.failure.message.find("timed out") != std::string::npos)
      << slow.failure.message;

  // Closed with a request in flight (the scene is rebuilt): no wait for the time-out.
  s.http.connect_timeout_ms = 30000;
  auto db2 = Database::open(s);
  auto n2 = db2->root()->child("x");
  n2->fetch();
  // Lets the request get as far as the handshake before the database is closed.
  std::this_thread::sleep_for(100ms);
  const auto t0 = std::chrono::steady_clock::now();
  db2.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
  close(fd);
}

TEST(NetDatabase, JunkOversizedAndOddStatusesFromAHostileServerAreFailures) {
  struct Case {
    std::string answer;  // everything after the status line's code
    // 0 means the row does not test the limit, and 64 MiB is used. The oversized row sends
    // 10485760 bytes, or 10 MiB, against a limit of 1 << 20, or 1 MiB.
    size_t max_answer;
    std::string message;
  } cases[] = {
      {"200 OK\r\nContent-Length: 9\r\n\r\n<html>no!", 0, db_error::NotJson},
      {"200 OK\r\nContent-Length: 0\r\n\r\n", 0, db_error::NoResponse},
      {"200 OK\r\nContent-Length: 10485760\r\n\r\n" + std::string(10485760, 'x'), 1 << 20, db_error::TooLarge},
      {"200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(0x100000, '[') + "\r\n0\r\n\r\n", 0,
       db_error::NotJson},
      {"500 Internal Server Error\r\nContent-Length: 2\r\n\r\n{}", 0, "HTTP/1.1 500 Internal Server Error"},
      {"202 Accepted\r\nContent-Length: 2\r\n\r\n{}", 0, db_error::Undocumented},
      {"301 Moved\r\nLocation: https://elsewhere/\r\nContent-Length: 0\r\n\r\n", 0, "HTTP/1.1 301 Moved"},
  };
  TempDir dir;
  TlsStub stub(dir.path());
  // The chunked row holds 0x100000 opening brackets, so the parser has to refuse over a million
  // nested arrays with an error instead of running out of stack. The 301 row expects the redirect
  // itself to be the failure, not followed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    stub.answer("HTTP/1.1 " + c.answer);
    // A new client for each row, as the limit is fixed when the database is opened.
    auto db = Database::open({stub.host(), stub.ca().string(), {}, c.max_answer ? c.max_answer : (64u << 20)});
    Outcome o;
    auto n = db->root()->child("OpenBase126")->child("Names");
    record(*n, o);
    n->fetch();
    ASSERT_TRUE(settle(*db));
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.failure.message, c.message);
  }
}

}  // namespace
}  // namespace gy::net
