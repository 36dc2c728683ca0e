#pragma once
// Access rules in the hosted service's own language, so a group's rules file works on either.
//
//   {"rules": {"OpenBase126": {"Names": {".read": true,
//                                        "$name": {".write": "!data.exists()", ...}}}}}
//
// Each node of "rules" matches one key of a path: a plain key matches itself, "$var" matches any
// key (a plain sibling wins) and binds it for the expressions below. ".read" and ".write" grant:
// a request is allowed when any node from the root down to its path grants, and a grant can never
// be taken back further down. ".validate" is checked, after a write was granted, at every node the
// write gives a value (its ancestors, itself and the new value's own nodes that have rules); it
// does not cascade, and a deletion is never validated. Nothing is allowed unless granted.
//
// Expressions: data, newData (writes only), root, now (ms since 1970), auth (always null here),
// $variables, literals (numbers, 'strings', "strings", true, false, null, [arrays]), ! - * / % + -
// < <= > >= == != === !== && || ?:; snapshot methods child(), parent(), exists(), val(),
// hasChild(), hasChildren(), isString(), isNumber(), isBoolean(), getPriority(); string length,
// contains(), beginsWith(), endsWith(), replace(), toLowerCase(), toUpperCase(). An expression that
// fails while it runs (val() of an object, null < 1, ...) counts as false, as on the hosted service.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/json.h"
#include "server/keys.h"
#include "server/store.h"

namespace gearyard::db {

class RulesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a rule sees of a tree.
using RuleTree = TreeView;

// The tree as stored; each question is asked of the store at most once per request.
class StoreRuleTree : public RuleTree {
 public:
  explicit StoreRuleTree(const Store& store) : store_(store) {}
  bool exists(const Path& path) const override;
  Json leaf(const Path& path) const override;
  std::vector<std::string> child_keys(const Path& path) const override;

 private:
  const Store& store_;
  mutable std::map<Path, bool> exists_;
  mutable std::map<Path, Json> leaves_;
};

// A tree held as one JSON value (tests, fuzzing).
class JsonRuleTree : public RuleTree {
 public:
  explicit JsonRuleTree(Json value) : value_(std::move(value)) {}
  bool exists(const Path& path) const override;
  Json leaf(const Path& path) const override;
  std::vector<std::string> child_keys(const Path& path) const override;

 private:
  Json value_;
};

struct RuleNode;

class Rules {
 public:
  // Parses a rules file (comments allowed). Throws RulesError naming the rule at fault.
  static Rules parse(std::string_view text);
  // Rules that grant every read and write: for tests of the tree alone.
  static Rules open();
  // The rules shipped with the server (server/rules.json): what the game's flows need.
  static const Rules& game();

  Rules(Rules&&) noexcept;
  Rules& operator=(Rules&&) noexcept;
  ~Rules();

  bool can_read(const Path& path, const RuleTree& tree, int64_t now_ms) const;
  // All changes of one request, granted and valid together or refused together.
  bool can_write(std::span<const Change> changes, const RuleTree& tree, int64_t now_ms) const;

 private:
  Rules();
  std::unique_ptr<RuleNode> root_;
};

// The text of server/rules.json, built into the server.
std::string_view game_rules_text();

// Milliseconds since 1970 on the system clock: the rules' `now`.
int64_t rules_now();

}  // namespace gearyard::db
