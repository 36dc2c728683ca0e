#pragma once
// The shared database over its REST interface: node handles, the exact requests, and answers
// classified into success (raw text plus parsed value) or failure (a fixed message). Requests run
// on a worker thread; their handlers run on the main thread, from poll(), in a later frame than
// the one that issued them, so no frame waits for the network.
//
//   auto db = Database::open({host, ca_file});
//   auto names = db->root()->child("OpenBase126")->child("Names");
//   names->on_fetch = [](DbSnapshot& s) { ... s.raw, s.value ... };
//   names->on_fetch_error = [](const DbFailure& f) { ... f.message ... };
//   names->fetch();
//   ... every frame: db->poll();
#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/http_client.h"
#include "platform/net/json.h"

namespace gy::net {

struct DbSettings {
  std::string host;     // "name.example:443" or "127.0.0.1:9443"; the URL's host and the Host header
  std::string ca_file;  // empty: the system's certificate authorities
  HttpSettings http;    // time-outs (its ca_file is taken from above)
  size_t max_answer = 64u << 20;  // [Limit: bytes] for a handle that sets none of its own (0: this)
};

// An answer handed to a success handler: the raw text and its parsed value ("null" and an empty
// answer parse to a null value). Handlers may move the value out.
struct DbSnapshot {
  std::string raw;
  Json value;
  std::any prepared;  // what the handle's `prepare` made of the answer on the worker thread
  bool exists() const { return raw != "null"; }
};

struct DbFailure {
  std::string message;
  long status = 0;  // 0 when no HTTP status arrived
};

// The fixed failure messages (what the log gets; the player sees a window).
namespace db_error {
inline constexpr const char* NoResponse = "No response received.";
inline constexpr const char* BadRequest = "Firebase request has invalid child names or invalid/missing/too large data";
inline constexpr const char* Unauthorized = "Firebase request's authorization has failed";
inline constexpr const char* Forbidden = "Firebase request violates Firebase Realtime Database Rules";
inline constexpr const char* NotFound = "Firebase request made over HTTP instead of HTTPS";
inline constexpr const char* NoDatabase = "Firebase request doesn't specify a Firebase database name";
inline constexpr const char* Undocumented = "Firebase request's error is not yet documented on Firebase";
// Answers the game cannot take: not JSON, or longer than the handle allows.
inline constexpr const char* NotJson = "Firebase answer is not valid JSON";
inline constexpr const char* TooLarge = "Firebase answer is larger than the game accepts";
}  // namespace db_error

// How an HTTP outcome is classified: success (true, with the body as raw text) or a failure
// message. `answer` is the transport's result as it arrived.
struct Classified {
  bool ok = false;
  std::string message;  // on failure
};
Classified classify(const HttpResponse& answer);

class Database;

// A handle on one node of the tree: its key, its parent and its path, and its own handlers. A
// flow attaches handlers to a fresh handle, issues one request and drops it; a request keeps its
// handle alive until its handler has run. Detaching the handlers makes a pending answer go nowhere.
class DbNode : public std::enable_shared_from_this<DbNode> {
 public:
  using Success = std::function<void(DbSnapshot&)>;
  using Failure = std::function<void(const DbFailure&)>;

  const std::string& key() const { return key_; }
  const std::shared_ptr<DbNode>& parent() const { return parent_; }
  // "/OpenBase126/Names": the parent's path, "/" and the key; the root's is empty.
  std::string path() const;
  // A key may hold "/": child("Icos/x") has the path of child("Icos")->child("x").
  std::shared_ptr<DbNode> child(std::string key);

  // GET with an optional query ("shallow=true").
  void fetch(std::string query = {});
  // An object is PATCHed onto this node; any other value is PATCHed onto the parent as the one
  // member {key: value} (the vote's "<name>/rating").
  void update(Json value);
  void remove();  // DELETE
  void detach();  // drops every handler

  Success on_fetch, on_update, on_remove;
  Failure on_fetch_error, on_update_error, on_remove_error;
  // Runs on the worker thread on a successful answer, before it is handed to the main thread:
  // for work on a large answer that no frame should wait for. It must touch nothing but the
  // snapshot (it is copied when the request is issued).
  Success prepare;
  size_t max_answer = 0;  // [Limit: bytes] 0: the database's

 private:
  friend class Database;
  DbNode(std::weak_ptr<Database> db, std::string key, std::shared_ptr<DbNode> parent)
      : db_(std::move(db)), key_(std::move(key)), parent_(std::move(parent)) {}
  std::weak_ptr<Database> db_;
  std::string key_;
  std::shared_ptr<DbNode> parent_;
};

class Database : public std::enable_shared_from_this<Database> {
 public:
  enum class Op { Fetch, Update, Remove };

  static std::shared_ptr<Database> open(DbSettings settings);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The root handle (empty path).
  std::shared_ptr<DbNode> root();
  const DbSettings& settings() const { return settings_; }

  // Runs the handlers of the answers that have arrived; call once a frame on the main thread.
  // Returns how many answers were handed out.
  int poll();
  // Requests issued and not yet handed out.
  int pending() const { return pending_; }

  // "https://" + host + "/" + path + "/.json" [+ "?" + query]; the path's characters outside the
  // unreserved set (but "/") are percent-encoded.
  std::string url(const std::string& path, const std::string& query = {}) const;

  // Every request as it was sent (method, URL, body), for tests; bounded.
  struct Sent {
    std::string method, url, body;
  };
  std::vector<Sent> sent;
  bool record_sent = false;

 private:
  friend class DbNode;
  explicit Database(DbSettings settings);
  void issue(std::shared_ptr<DbNode> node, Op op, std::string method, std::string path, std::string query,
             std::string body);

  struct Finished {
    std::shared_ptr<DbNode> node;
    Op op;
    bool ok;
    DbSnapshot snapshot;
    DbFailure failure;
  };
  struct Inbox {
    std::mutex mutex;
    std::vector<Finished> items;
  };

  DbSettings settings_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  int pending_ = 0;
  std::unique_ptr<HttpClient> http_;  // last member: joined first, while the inbox is alive
};

}  // namespace gy::net
