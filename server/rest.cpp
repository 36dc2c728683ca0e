/*
 * Answers requests on the tree. handle() checks the path, picks the method and turns exceptions of
 * the store into error replies. A read passes the rules and leaves as an open stream; a write
 * becomes one or more Change entries with full paths, which commit() tests against the protected
 * nodes and hands to the store together with the rule check. A Change points at its JSON value
 * instead of owning it, so the parsed body has to outlive the commit.
 */
#include "server/rest.h"

#include <algorithm>

namespace gearyard::db {
namespace {

constexpr std::string_view kSuffix = ".json";

RestReply make_reply(int status, std::string body) {
  RestReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

RestReply ok(std::string body) { return make_reply(200, std::move(body)); }

RestReply invalid_data() {
  return error_reply(400, "Invalid data; couldn't parse JSON object, array, or value.");
}

}  // namespace

// The message goes through the JSON writer, so quotes in it, or in an exception's text, come out
// escaped.
RestReply error_reply(int status, std::string_view message) {
  Json body = Json::object();
  body["error"] = std::string(message);
  return make_reply(status, to_text(body));
}

RestService::RestService(Store& store, RestSettings settings)
    : store_(store), settings_(std::move(settings)) {}

RestReply RestService::handle(const RestRequest& request) {
  std::string_view text = request.path;
  if (text.size() < kSuffix.size() || text.substr(text.size() - kSuffix.size()) != kSuffix) {
    return error_reply(405, "Method Not Allowed: the path must end in .json");
  }
  // "/a/b.json" leaves "/a/b" and gives the path {"a","b"}; "/.json" gives the empty path, the
  // root.
  text.remove_suffix(kSuffix.size());
  const Path path = split_path(text);
  if (path.size() > kMaxDepth) return error_reply(400, "Invalid path: deeper than 32 levels");
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (auto error = key_error(path[i])) {
      return error_reply(400, "Invalid path: segment " + std::to_string(i + 1) + ": " + *error);
    }
  }

  RestReply reply;
  try {
    const std::string_view m = request.method;
    if (m == "GET" || m == "HEAD") reply = get(path, request);
    else if (m == "PUT") reply = put(path, request);
    else if (m == "PATCH") reply = patch(path, request);
    else if (m == "POST") reply = post(path, request);
    else if (m == "DELETE") reply = remove(path);
    else return error_reply(405, "Method Not Allowed");
  } catch (const BudgetError& e) {
    return error_reply(503, std::string("The server is busy; try again shortly (") + e.what() + ").");
  } catch (const StoreError& e) {
    return error_reply(500, std::string("Database error: ") + e.what());
  }
  // Just a 200 turns into an empty 204; an error keeps its status and message even for a silent
  // request.
  if (reply.status == 200 && request.silent) return make_reply(204, {});
  return reply;
}

// Looks both ways: with {"a","b"} protected, a write to {"a"} would replace the node and one to
// {"a","b","c"} would change its inside, while {"a","c"} passes. The root is an ancestor of every
// node, so it is refused as soon as one node is protected.
bool RestService::reaches_protected(const Path& target) const {
  return std::any_of(settings_.protected_nodes.begin(), settings_.protected_nodes.end(),
                     [&](const Path& p) { return is_prefix(target, p) || is_prefix(p, target); });
}

// On failure returns a discarded value and fills `error`, so callers test is_discarded() before
// using the result. `depth` is the depth of the node the value will be written to; without it the
// check by value_error() is left to the caller.
Json RestService::parse_body(const RestRequest& request, std::optional<std::size_t> depth,
                             RestReply& error) const {
  const Json discarded(Json::value_t::discarded);
  if (request.body_too_large || request.body.size() > settings_.max_body) {
    error = error_reply(400, "Data too large; the limit is " + std::to_string(settings_.max_body) +
                                 " bytes.");
    return discarded;
  }
  if (request.body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    error = error_reply(400, "No data supplied.");
    return discarded;
  }
  // Nothing valid nests deeper than the tree itself; the bound keeps hostile nesting cheap.
  Json value = parse_bounded(request.body, kMaxDepth + 1);
  // Text nested too deep ends up here as well and gets the same message as malformed text.
  if (value.is_discarded()) {
    error = invalid_data();
    return value;
  }
  if (!depth) return value;
  if (auto message = value_error(value, *depth)) {
    error = error_reply(400, "Invalid data; " + *message + ".");
    return discarded;
  }
  return value;
}

bool RestService::permitted(const Path& path) const {
  return settings_.rules->can_read(path, StoreRuleTree(store_), rules_now());
}

// False means a protected target or a write the store did not accept; callers answer both with
// 401.
bool RestService::commit(std::span<const Change> changes) {
  // Tested ahead of the rules, so no rule can open a protected node to these requests.
  for (const auto& change : changes) {
    if (reaches_protected(change.path)) return false;
  }
  // Read once, so all changes of a request are judged at the same moment.
  const int64_t now = rules_now();
  return store_.write_if(changes, [&](const TreeView& tree) {
    return settings_.rules->can_write(changes, tree, now);
  });
}

RestReply RestService::get(const Path& path, const RestRequest& request) {
  // Comes before the silent shortcut, so that a silent read of a forbidden path gets 401 and not
  // 204.
  if (!permitted(path)) return error_reply(401, "Permission denied");
  ReadOptions options;
  options.shallow = request.shallow;
  if (request.silent) return ok({});  // answered 204 without reading
  RestReply reply;
  reply.stream = store_.open_read(path, options, settings_.budget);
  return reply;
}

RestReply RestService::put(const Path& path, const RestRequest& request) {
  RestReply error;
  const Json value = parse_body(request, path.size(), error);
  if (value.is_discarded()) return error;
  const Change change{path, &value};
  if (!commit({&change, 1})) return error_reply(401, "Permission denied");
  // A silent write is answered 204: no echo to make.
  return ok(request.silent ? std::string() : to_text(value));
}

// Makes one Change per member and commits them in a single call: {"a/b":1,"c":2} sent to {"x"}
// writes {"x","a","b"} and {"x","c"}.
RestReply RestService::patch(const Path& path, const RestRequest& request) {
  RestReply error;
  // Member keys may hold "/"; each member is checked at its own target below.
  const Json body = parse_body(request, std::nullopt, error);
  if (body.is_discarded()) return error;
  if (!body.is_object()) return error_reply(400, "Invalid data; an update must be a JSON object.");

  std::vector<Change> changes;
  changes.reserve(body.size());
  for (const auto& [key, value] : body.items()) {
    Path target = path;
    const Path deeper = split_path(key);
    // Keys such as "" or "/" split into nothing and would target the updated node itself.
    if (deeper.empty()) return error_reply(400, "Invalid data; empty key in the update.");
    for (const auto& segment : deeper) {
      if (auto message = key_error(segment)) {
        return error_reply(400, "Invalid data; invalid key in the update: " + *message + ".");
      }
      target.push_back(segment);
    }
    if (target.size() > kMaxDepth) return error_reply(400, "Invalid data; deeper than 32 levels.");
    if (auto message = value_error(value, target.size())) {
      return error_reply(400, "Invalid data; " + *message + ".");
    }
    // &value points into `body`, which must stay alive and unchanged until the commit is done.
    changes.push_back(Change{std::move(target), &value});
  }
  std::vector<const Path*> sorted;
  for (const auto& change : changes) sorted.push_back(&change.path);
  // Sorting by segments puts an ancestor directly before its descendants, so comparing neighbours
  // finds every overlap. Equal paths count as well: "a/b" and "a//b" name one target and are
  // refused.
  std::sort(sorted.begin(), sorted.end(), [](const Path* a, const Path* b) { return *a < *b; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (is_prefix(*sorted[i - 1], *sorted[i])) {
      return error_reply(400, "Invalid data; path " + join_path(*sorted[i - 1]) +
                                  " is an ancestor of " + join_path(*sorted[i]) + ".");
    }
  }
  // An empty object holds no changes, so nothing is committed and the answer is its echo.
  if (!changes.empty() && !commit(changes)) return error_reply(401, "Permission denied");
  return ok(request.silent ? std::string() : to_text(body));
}

RestReply RestService::post(const Path& path, const RestRequest& request) {
  // The new key adds a level, so a path of 31 segments is the deepest that can take one.
  if (path.size() + 1 > kMaxDepth) return error_reply(400, "Invalid path: deeper than 32 levels");
  RestReply error;
  const Json value = parse_body(request, path.size() + 1, error);
  if (value.is_discarded()) return error;
  Path target = path;
  // Drawn after the body is accepted, so a refused body uses up no key.
  target.push_back(push_ids_.next());
  const Change change{target, &value};
  if (!commit({&change, 1})) return error_reply(401, "Permission denied");
  Json answer = Json::object();
  answer["name"] = target.back();
  return ok(to_text(answer));
}

RestReply RestService::remove(const Path& path) {
  // A null value pointer marks a deletion. Nothing is looked up first, so the answer does not tell
  // whether the node existed.
  const Change change{path, nullptr};
  if (!commit({&change, 1})) return error_reply(401, "Permission denied");
  return ok("null");
}

}  // namespace gearyard::db
