#pragma once
// The REST subset of the shared database, apart from HTTP: one request in, status and body out.
//   GET    the subtree (null when missing); shallow: children of an object become true
//   PUT    replace the node, echo the value
//   PATCH  merge an object's members into the node; "a/b" keys address deeper paths, null
//          deletes; echo the body
//   POST   add the value under a new time-ordered key, answer {"name": KEY}
//   DELETE remove the node, answer null
// print=silent turns every success into 204 with no body. Errors are {"error": "..."}.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/keys.h"
#include "server/push_id.h"
#include "server/rules.h"
#include "server/store.h"

namespace gearyard::db {

struct RestRequest {
  std::string_view method;  // "GET", "PUT", "PATCH", "POST", "DELETE", "HEAD"
  std::string_view path;    // percent-decoded request path, e.g. "//OpenBase126/Names/.json"
  bool shallow = false;     // query shallow=true
  bool silent = false;      // query print=silent
  std::string_view body;
  bool body_too_large = false;  // the transport stopped reading at the limit
};

struct RestReply {
  int status = 200;
  std::string body;  // JSON text; empty for 204
  std::unique_ptr<BodyStream> stream;  // when set, the body comes from here instead (GET)
};

struct RestSettings {
  std::size_t max_body = 16 * 1024 * 1024;  // [Units: bytes]
  MemoryBudget* budget = nullptr;  // what streamed answers may hold; none: unbounded
  // Nodes that no request may write, nor any write that would replace them; only the
  // administrator changes them.
  std::vector<Path> protected_nodes = {{"OpenBase126", "Bans"}};
  // Checked on every request; a refusal is 401 {"error": "Permission denied"}.
  std::shared_ptr<const Rules> rules = std::make_shared<Rules>(Rules::open());
};

RestReply error_reply(int status, std::string_view message);

class RestService {
 public:
  RestService(Store& store, RestSettings settings);

  RestReply handle(const RestRequest& request);

  const RestSettings& settings() const { return settings_; }
  Store& store() { return store_; }

 private:
  RestReply get(const Path& path, const RestRequest& request);
  RestReply put(const Path& path, const RestRequest& request);
  RestReply patch(const Path& path, const RestRequest& request);
  RestReply post(const Path& path, const RestRequest& request);
  RestReply remove(const Path& path);

  bool reaches_protected(const Path& target) const;
  // Whether the request may read `path` under the rules.
  bool permitted(const Path& path) const;
  // Makes the changes when the protected nodes and the rules allow all of them, checked in the
  // write's own transaction; false when refused.
  bool commit(std::span<const Change> changes);
  // Parses a body and, unless depth is nullopt, checks it as a value stored at that depth. On
  // failure fills `error` and returns a discarded value.
  Json parse_body(const RestRequest& request, std::optional<std::size_t> depth,
                  RestReply& error) const;

  Store& store_;
  RestSettings settings_;
  PushIds push_ids_;
};

}  // namespace gearyard::db
