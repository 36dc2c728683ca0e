/*
 * Decides whether a request may read a path or make a set of changes. A JSON rules text is parsed
 * once into a tree of RuleNode, with each expression string turned into Expr nodes by Parser; a
 * mistake there throws RulesError. For a request, can_read and can_write walk that tree from the
 * root along the path, bind wildcard keys on the way, and evaluate the rules they meet through
 * eval and call. Expressions see the data through RuleTree: the state before a write, and NewTree
 * for the state after it. A failure during evaluation throws EvalError, which Rule::holds turns
 * into false.
 */
#include "server/rules.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <utility>

namespace gearyard::db {
namespace {

// --- values ------------------------------------------------------------------------------------

struct Value;
using Values = std::vector<Value>;

// A place in a tree, not a copy of its data: each question about it goes back to `tree`, and the
// path may name a node that does not exist. The tree is borrowed and must outlive the snapshot.
struct Snapshot {
  const RuleTree* tree = nullptr;
  Path path;
};

// The result of an expression. `kind` says which one of the other fields counts, and a default
// Value is null. Snapshots and arrays sit behind shared pointers to const, so copying a Value does
// not copy a path or a list.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kSnapshot, kArray };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::shared_ptr<const Snapshot> snapshot;
  std::shared_ptr<const Values> array;

  // Pass text as a std::string, never as a literal: a const char* prefers the built-in conversion
  // to bool, so Value::of("x") would be the boolean true.
  static Value of(bool b) { Value v; v.kind = Kind::kBool; v.boolean = b; return v; }
  static Value of(double n) { Value v; v.kind = Kind::kNumber; v.number = n; return v; }
  static Value of(std::string s) { Value v; v.kind = Kind::kString; v.text = std::move(s); return v; }
  static Value of(const RuleTree* tree, Path path) {
    Value v;
    v.kind = Kind::kSnapshot;
    v.snapshot = std::make_shared<Snapshot>(Snapshot{tree, std::move(path)});
    return v;
  }
};

// A rule that goes wrong while it runs is false, like the hosted service's.
struct EvalError {};

// Returns a reference to its own argument. When that is a temporary, copy the field out within the
// same expression or give the value a name first.
const Value& need(const Value& v, Value::Kind kind) {
  if (v.kind != kind) throw EvalError{};
  return v;
}

// Length as the rules' JavaScript-like strings count it: UTF-16 code units.
double utf16_length(std::string_view text) {
  double n = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Continuation bytes (10xxxxxx) are skipped, so each character counts once at its lead byte,
    // and a four-byte lead adds one more. "é" (C3 A9) gives 1, an emoji such as F0 9F 98 80 gives
    // 2.
    if ((c & 0xC0) != 0x80) n += 1;
    if ((c & 0xF8) == 0xF0) n += 1;  // outside the basic plane: a surrogate pair
  }
  return n;
}

std::string number_text(double n) {
  // Whole numbers print without a fraction or exponent, so 3.0 joins a string as "3". The bound
  // keeps the cast within long long, and the finite test keeps infinity and NaN out of it.
  if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
    return std::to_string(static_cast<long long>(n));
  }
  char buf[32];
  // Seventeen significant digits tell any two doubles apart, and the longest such text, with sign
  // and exponent, fits the buffer.
  std::snprintf(buf, sizeof buf, "%.17g", n);
  return buf;
}

Value from_json(const Json& j) {
  if (j.is_boolean()) return Value::of(j.get<bool>());
  // Integers become doubles as well, so one beyond 2^53 may be rounded before a rule compares it.
  if (j.is_number()) return Value::of(j.get<double>());
  if (j.is_string()) return Value::of(j.get<std::string>());
  // Null ends here, and so would objects and arrays; `val` refuses nodes with children before it
  // calls this.
  return Value{};
}

// --- trees -------------------------------------------------------------------------------------

// Whether a value leaves a node behind once stored: null and objects of nothing vanish.
bool present(const Json& v) {
  if (v.is_null() || v.is_discarded()) return false;
  if (v.is_object()) {
    // The test goes all the way down: {"a": {"b": null}} leaves nothing behind, while false, 0 and
    // "" are leaves like any other.
    return std::any_of(v.begin(), v.end(), [](const Json& c) { return present(c); });
  }
  if (v.is_array()) {
    return std::any_of(v.begin(), v.end(), [](const Json& c) { return present(c); });
  }
  return true;
}

// The part of `v` at the relative path, or nullptr.
const Json* navigate(const Json& v, std::span<const std::string> rest) {
  const Json* at = &v;
  // An empty path skips the loop and gives `v` itself, which may be a JSON null; callers that care
  // about existence still have to ask present().
  for (const auto& key : rest) {
    if (at->is_object()) {
      const auto it = at->find(key);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      // Arrays are addressed by the text of the index: in [10, 20] the key "1" finds 20. A key
      // that is no integer, or lies outside the array, finds nothing.
      const auto index = int_key(key);
      if (!index || *index < 0 || static_cast<std::size_t>(*index) >= at->size()) return nullptr;
      at = &(*at)[static_cast<std::size_t>(*index)];
    } else {
      return nullptr;
    }
  }
  return at;
}

bool is_parent(const Json& v) { return v.is_object() || v.is_array(); }

std::vector<std::string> present_keys(const Json& v) {
  std::vector<std::string> keys;
  if (v.is_object()) {
    for (const auto& [key, child] : v.items()) {
      if (present(child)) keys.push_back(key);
    }
  } else if (v.is_array()) {
    for (std::size_t i = 0; i < v.size(); ++i) {
      // Holes in an array are no children: [10, null, 30] has the keys "0" and "2".
      if (present(v[i])) keys.push_back(std::to_string(i));
    }
  }
  std::sort(keys.begin(), keys.end(), KeyLess());
  return keys;
}

// The tree as it would be after the changes, read through to the tree before them.
class NewTree : public RuleTree {
 public:
  // Only refers to the tree and the changes, so both must outlive this object and stay unchanged
  // while rules are evaluated.
  NewTree(const RuleTree& before, std::span<const Change> changes)
      : before_(before), changes_(changes) {}

  bool exists(const Path& path) const override {
    // A change at this path or above it replaces everything here, so the old tree no longer
    // matters.
    if (const Change* c = covering(path)) {
      const Json* v = value_below(*c, path);
      return v && present(*v);
    }
    bool any_below = false;
    for (const auto& c : changes_) {
      if (!strictly_below(path, c.path)) continue;
      // One real value below is enough to make this node exist. A change whose value is null or
      // holds nothing counts as a deletion, like one with no value.
      if (c.value && present(*c.value)) return true;
      any_below = true;
    }
    if (!any_below) return before_.exists(path);
    // Only deletions below: a leaf here goes (the store drops leaves above a write), children
    // survive unless every one of them is deleted.
    if (!before_.exists(path) || !before_.leaf(path).is_null()) return false;
    for (const auto& key : before_.child_keys(path)) {
      Path child = path;
      child.push_back(key);
      // The recursion ends at a child that a change covers or that no change touches. With old
      // children a and b, deleting a alone leaves b to answer true from the old tree; deleting
      // both gives false.
      if (exists(child)) return true;
    }
    return false;
  }

  // Null stands for two cases, a missing node and a node with children. Callers that must tell
  // them apart also ask exists().
  Json leaf(const Path& path) const override {
    if (const Change* c = covering(path)) {
      const Json* v = value_below(*c, path);
      if (!v || is_parent(*v)) return nullptr;
      return *v;
    }
    for (const auto& c : changes_) {
      // After a write below it this node either has children or is gone, so it cannot be a leaf
      // whatever it was before.
      if (strictly_below(path, c.path)) return nullptr;
    }
    return before_.leaf(path);
  }

  std::vector<std::string> child_keys(const Path& path) const override {
    if (const Change* c = covering(path)) {
      const Json* v = value_below(*c, path);
      return v ? present_keys(*v) : std::vector<std::string>{};
    }
    std::set<std::string> candidates;
    bool any_below = false;
    for (const auto& c : changes_) {
      if (strictly_below(path, c.path)) {
        // Takes the key just under `path`: for path a and a change at a/b/c the candidate is b.
        // The set merges it with the same key from other changes or from the old tree.
        candidates.insert(c.path[path.size()]);
        any_below = true;
      }
    }
    if (!any_below) return before_.child_keys(path);
    // A leaf that stood here is dropped by the write below it, so only a node that was no leaf
    // contributes its old children.
    if (before_.leaf(path).is_null()) {
      for (auto& key : before_.child_keys(path)) candidates.insert(std::move(key));
    }
    std::vector<std::string> keys;
    for (const auto& key : candidates) {
      Path child = path;
      child.push_back(key);
      // Candidates may have been deleted, or be the target of a deletion that never had a node, so
      // each one must still exist after the changes.
      if (exists(child)) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), KeyLess());
    return keys;
  }

 private:
  static bool strictly_below(const Path& ancestor, const Path& p) {
    return p.size() > ancestor.size() && is_prefix(ancestor, p);
  }
  const Change* covering(const Path& path) const {
    for (const auto& c : changes_) {
      // Should several changes cover the path, the first in the list decides.
      if (is_prefix(c.path, path)) return &c;
    }
    return nullptr;
  }
  static const Json* value_below(const Change& c, const Path& path) {
    // A change without a value is a deletion, so nothing lies at or below its path. Otherwise the
    // rest of the path is followed inside the new value: for a change at a and the path a/b, that
    // rest is b.
    if (!c.value) return nullptr;
    return navigate(*c.value, std::span(path).subspan(c.path.size()));
  }

  const RuleTree& before_;
  std::span<const Change> changes_;
};

// --- expressions -------------------------------------------------------------------------------

enum class Op {
  kLiteral, kArray, kVariable, kData, kNewData, kRoot, kNow, kAuth,
  kProperty, kCall,
  kNot, kNegate,
  kMul, kDiv, kMod, kAdd, kSub,
  kLess, kLessEq, kGreater, kGreaterEq, kEqual, kNotEqual,
  kAnd, kOr, kChoose,
};

// One node of a parsed expression. eval takes it as const and keeps its state in Scope, so the
// same tree serves any number of requests.
struct Expr {
  Op op = Op::kLiteral;
  Value literal;
  std::string name;  // variable, property or method
  std::vector<std::unique_ptr<Expr>> args;  // the operands; for members args[0] is the object
};

// Argument counts leave out the object before the dot.
struct Method {
  const char* name;
  int min_args, max_args;
};

// The names the parser lets through. A new entry also needs its branch in call(); without one the
// rule loads and then fails each time it is evaluated.
constexpr Method kMethods[] = {
    {"child", 1, 1},       {"parent", 0, 0},      {"exists", 0, 0},      {"val", 0, 0},
    {"hasChild", 1, 1},    {"hasChildren", 0, 1}, {"isString", 0, 0},    {"isNumber", 0, 0},
    {"isBoolean", 0, 0},   {"getPriority", 0, 0}, {"contains", 1, 1},    {"beginsWith", 1, 1},
    {"endsWith", 1, 1},    {"replace", 2, 2},     {"toLowerCase", 0, 0}, {"toUpperCase", 0, 0},
};

struct Token {
  enum class Kind { kEnd, kNumber, kString, kName, kPunct };
  Kind kind = Kind::kEnd;
  std::string text;  // name, punctuation, or the string's decoded content
  double number = 0;
  // Byte offset where the token starts, counted from 0; fail() reports it counted from 1.
  std::size_t at = 0;
};

// Recursive descent with one token of lookahead in token_. Each level calls the one that binds
// tighter: ?:, ||, &&, equality, relation, sum, product, unary, member, primary. The text and the
// variable list are borrowed and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<std::string>& variables, bool writes)
      : text_(text), variables_(variables), writes_(writes) {
    // Loads the first token, since every parsing method expects token_ to hold the next unread
    // one.
    advance();
  }

  std::unique_ptr<Expr> parse() {
    auto e = choose();
    // Without this check the expression "1 2" would pass as 1 and its tail would be ignored.
    if (token_.kind != Token::Kind::kEnd) fail("unexpected \"" + token_.text + "\"");
    return e;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw RulesError(why + " at column " + std::to_string(token_.at + 1));
  }

  bool is(const char* punct) const {
    return token_.kind == Token::Kind::kPunct && token_.text == punct;
  }
  bool accept(const char* punct) {
    if (!is(punct)) return false;
    advance();
    return true;
  }
  void expect(const char* punct) {
    if (!accept(punct)) fail(std::string("expected \"") + punct + "\"");
  }

  void advance() {
    std::size_t& i = pos_;
    while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r')) ++i;
    token_ = Token{};
    // Set before anything below can fail, so that an error names the column where the faulty token
    // begins.
    token_.at = i;
    if (i >= text_.size()) return;
    const char c = text_[i];
    const auto is_name_char = [](char ch, bool first) {
      // `$` counts as a letter, which makes a wildcard such as $user a single name token.
      return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '$' ||
             (!first && ch >= '0' && ch <= '9');
    };
    if (is_name_char(c, true)) {
      const std::size_t start = i;
      while (i < text_.size() && is_name_char(text_[i], false)) ++i;
      token_.kind = Token::Kind::kName;
      token_.text = std::string(text_.substr(start, i - start));
      return;
    }
    if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < text_.size() && text_[i + 1] >= '0' && text_[i + 1] <= '9')) {
      const std::size_t start = i;
      while (i < text_.size() && ((text_[i] >= '0' && text_[i] <= '9') || text_[i] == '.')) ++i;
      if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
        ++i;
        if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
        while (i < text_.size() && text_[i] >= '0' && text_[i] <= '9') ++i;
      }
      const std::string number(text_.substr(start, i - start));
      char* end = nullptr;
      token_.number = std::strtod(number.c_str(), &end);
      // The scan above takes digits and dots greedily and leaves the judgement to strtod. It stops
      // at the second dot of "1.2.3" and before the bare exponent of "1e", so both are rejected
      // here.
      if (end != number.c_str() + number.size()) fail("malformed number " + number);
      token_.kind = Token::Kind::kNumber;
      token_.text = number;
      return;
    }
    if (c == '\'' || c == '"') {
      ++i;
      std::string out;
      while (true) {
        if (i >= text_.size()) fail("unterminated string");
        const char ch = text_[i++];
        if (ch == c) break;
        if (ch != '\\') {
          out += ch;
          continue;
        }
        if (i >= text_.size()) fail("unterminated string");
        const char e = text_[i++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case 'r': out += '\r'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'u': {
            if (i + 4 > text_.size()) fail("malformed \\u escape");
            unsigned cp = 0;
            for (int k = 0; k < 4; ++k) {
              const char h = text_[i++];
              cp <<= 4;
              if (h >= '0' && h <= '9') cp |= static_cast<unsigned>(h - '0');
              else if (h >= 'a' && h <= 'f') cp |= static_cast<unsigned>(h - 'a' + 10);
              else if (h >= 'A' && h <= 'F') cp |= static_cast<unsigned>(h - 'A' + 10);
              else fail("malformed \\u escape");
            }
            // A surrogate has no UTF-8 form of its own, and an escaped pair is refused at its
            // first half. Characters outside the basic plane have to stand in the string directly.
            if (cp >= 0xD800 && cp <= 0xDFFF) fail("\\u escape of a lone surrogate");
            if (cp < 0x80) {
              out += static_cast<char>(cp);
            } else if (cp < 0x800) {
              out += static_cast<char>(0xC0 | (cp >> 6));
              out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
              out += static_cast<char>(0xE0 | (cp >> 12));
              out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
              out += static_cast<char>(0x80 | (cp & 0x3F));
            }
            break;
          }
          // Any other escaped character stands for itself, which covers quotes, the backslash and
          // the slash.
          default: out += e; break;
        }
      }
      token_.kind = Token::Kind::kString;
      token_.text = std::move(out);
      return;
    }
    // Longer marks must come before their own beginnings: with "<" first, "<=" would be split and
    // its "=" then refused.
    static constexpr const char* kPuncts[] = {"===", "!==", "==", "!=", "<=", ">=", "&&", "||",
                                              "(",   ")",   "[",  "]",  ".",  ",",  "?",  ":",
                                              "!",   "<",   ">",  "+",  "-",  "*",  "/",  "%"};
    for (const char* p : kPuncts) {
      if (text_.substr(i).starts_with(p)) {
        token_.kind = Token::Kind::kPunct;
        token_.text = p;
        i += std::string_view(p).size();
        // equal() never converts between types, so the strict and the loose operators mean the
        // same and the parser needs to know only one of each.
        if (token_.text == "===") token_.text = "==";
        if (token_.text == "!==") token_.text = "!=";
        return;
      }
    }
    fail(std::string("unexpected character '") + c + "'");
  }

  // Operands nest by recursion; a bound keeps a hostile rules file from exhausting the stack.
  struct Deeper {
    explicit Deeper(Parser& p) : parser(p) {
      // choose, unary and primary each take a level, so a pair of parentheses costs three. A
      // number inside 20 pairs reaches depth 63 and passes; with 21 pairs it would need 66 and is
      // refused.
      if (++parser.depth_ > 64) parser.fail("expression nests too deeply");
    }
    ~Deeper() { --parser.depth_; }
    Parser& parser;
  };

  static std::unique_ptr<Expr> node(Op op, std::unique_ptr<Expr> a = nullptr,
                                    std::unique_ptr<Expr> b = nullptr) {
    auto e = std::make_unique<Expr>();
    e->op = op;
    if (a) e->args.push_back(std::move(a));
    if (b) e->args.push_back(std::move(b));
    return e;
  }

  std::unique_ptr<Expr> choose() {
    Deeper guard(*this);
    auto condition = either();
    if (!accept("?")) return condition;
    auto yes = choose();
    expect(":");
    // Reading the last branch with choose() makes the operator group to the right: a ? b : c ? d :
    // e means a ? b : (c ? d : e).
    auto no = choose();
    auto e = node(Op::kChoose, std::move(condition), std::move(yes));
    e->args.push_back(std::move(no));
    return e;
  }

  template <class Next>
  std::unique_ptr<Expr> binary(Next next, std::initializer_list<std::pair<const char*, Op>> ops) {
    auto left = (this->*next)();
    while (true) {
      bool matched = false;
      for (const auto& [punct, op] : ops) {
        if (accept(punct)) {
          // The finished node becomes the left operand of the next round, so operators of one
          // level group to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
          left = node(op, std::move(left), (this->*next)());
          matched = true;
          break;
        }
      }
      if (!matched) return left;
    }
  }

  std::unique_ptr<Expr> either() { return binary(&Parser::both, {{"||", Op::kOr}}); }
  std::unique_ptr<Expr> both() { return binary(&Parser::equality, {{"&&", Op::kAnd}}); }
  std::unique_ptr<Expr> equality() {
    return binary(&Parser::relation, {{"==", Op::kEqual}, {"!=", Op::kNotEqual}});
  }
  std::unique_ptr<Expr> relation() {
    return binary(&Parser::sum, {{"<=", Op::kLessEq}, {">=", Op::kGreaterEq},
                                 {"<", Op::kLess}, {">", Op::kGreater}});
  }
  std::unique_ptr<Expr> sum() { return binary(&Parser::product, {{"+", Op::kAdd}, {"-", Op::kSub}}); }
  std::unique_ptr<Expr> product() {
    return binary(&Parser::unary, {{"*", Op::kMul}, {"/", Op::kDiv}, {"%", Op::kMod}});
  }

  std::unique_ptr<Expr> unary() {
    Deeper guard(*this);
    // The operand includes its whole member chain, so !data.exists() negates the result of the
    // call. The recursion also allows !!x.
    if (accept("!")) return node(Op::kNot, unary());
    if (accept("-")) return node(Op::kNegate, unary());
    return member();
  }

  std::unique_ptr<Expr> member() {
    auto object = primary();
    while (accept(".")) {
      if (token_.kind != Token::Kind::kName) fail("expected a name after \".\"");
      const std::string name = token_.text;
      advance();
      // The only member without parentheses. Whether the object really is a string shows only when
      // the rule is evaluated.
      if (name == "length") {
        auto e = node(Op::kProperty, std::move(object));
        e->name = name;
        object = std::move(e);
        continue;
      }
      if (name == "matches") fail("regular expressions are not supported");
      const Method* method = std::find_if(std::begin(kMethods), std::end(kMethods),
                                          [&](const Method& m) { return name == m.name; });
      // Names and argument counts are checked at load, so a misspelt method stops the rules from
      // loading instead of making a rule quietly false.
      if (method == std::end(kMethods)) fail("unknown method " + name);
      if (!is("(")) fail(name + " is a method: " + name + "()");
      auto e = node(Op::kCall, std::move(object));
      e->name = name;
      for (auto& arg : arguments("(", ")")) e->args.push_back(std::move(arg));
      // args[0] is the object and not an argument, hence the minus one.
      const int n = static_cast<int>(e->args.size()) - 1;
      if (n < method->min_args || n > method->max_args) fail("wrong number of arguments to " + name + "()");
      object = std::move(e);
    }
    return object;
  }

  std::vector<std::unique_ptr<Expr>> arguments(const char* open, const char* close) {
    expect(open);
    std::vector<std::unique_ptr<Expr>> args;
    if (accept(close)) return args;
    do {
      // A comma must be followed by another expression, so [1,] is an error.
      args.push_back(choose());
    } while (accept(","));
    expect(close);
    return args;
  }

  std::unique_ptr<Expr> primary() {
    Deeper guard(*this);
    if (token_.kind == Token::Kind::kNumber) {
      auto e = node(Op::kLiteral);
      e->literal = Value::of(token_.number);
      advance();
      return e;
    }
    if (token_.kind == Token::Kind::kString) {
      auto e = node(Op::kLiteral);
      e->literal = Value::of(token_.text);
      advance();
      return e;
    }
    if (is("(")) {
      advance();
      auto e = choose();
      expect(")");
      return e;
    }
    if (is("[")) {
      auto e = node(Op::kArray);
      e->args = arguments("[", "]");
      return e;
    }
    if (token_.kind != Token::Kind::kName) fail("expected a value");
    const std::string name = token_.text;
    std::unique_ptr<Expr> e;
    if (name == "true" || name == "false") {
      e = node(Op::kLiteral);
      e->literal = Value::of(name == "true");
    } else if (name == "null") {
      // The literal of a fresh node is already null.
      e = node(Op::kLiteral);
    } else if (name == "data") {
      e = node(Op::kData);
    } else if (name == "newData") {
      // A read has no state after it. Refusing the name at load is better than a .read rule that
      // fails on each request.
      if (!writes_) fail("newData exists only in .write and .validate");
      e = node(Op::kNewData);
    } else if (name == "root") {
      e = node(Op::kRoot);
    } else if (name == "now") {
      e = node(Op::kNow);
    } else if (name == "auth") {
      e = node(Op::kAuth);
    } else if (name.front() == '$' &&
               std::find(variables_.begin(), variables_.end(), name) != variables_.end()) {
      e = node(Op::kVariable);
      e->name = name;
    } else {
      fail("unknown name " + name);
    }
    advance();
    return e;
  }

  std::string_view text_;
  const std::vector<std::string>& variables_;
  bool writes_;
  std::size_t pos_ = 0;
  Token token_;
  int depth_ = 0;
};

// What an expression can see while it is evaluated. `after` is null for reads, and `now` is in
// milliseconds. Location and variables are pointers, so one Scope can serve a whole walk while its
// owner moves them along.
struct Scope {
  const RuleTree* before = nullptr;
  const RuleTree* after = nullptr;
  int64_t now = 0;
  const std::vector<std::pair<std::string, std::string>>* variables = nullptr;
  const Path* location = nullptr;
};

Path child_path(const Snapshot& s, const Value& key) {
  const Path rest = split_path(need(key, Value::Kind::kString).text);
  // An empty argument would name the node itself. It is an error, as is a key that valid_key
  // refuses, and so makes the whole rule false.
  if (rest.empty()) throw EvalError{};
  Path out = s.path;
  for (const auto& k : rest) {
    if (!valid_key(k)) throw EvalError{};
    out.push_back(k);
  }
  return out;
}

bool equal(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.kind == K::kSnapshot || b.kind == K::kSnapshot || a.kind == K::kArray || b.kind == K::kArray) {
    // Comparing a node or a list is an error and not merely "unequal". Otherwise data != null,
    // with .val() forgotten, would be true everywhere.
    throw EvalError{};
  }
  // No conversion between types: 1 == "1" is false, and a missing node's val() equals only null.
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case K::kNull: return true;
    case K::kBool: return a.boolean == b.boolean;
    case K::kNumber: return a.number == b.number;
    case K::kString: return a.text == b.text;
    default: return false;
  }
}

Value eval(const Expr& e, const Scope& s);

Value call(const Expr& e, const Scope& s) {
  const Value object = eval(*e.args[0], s);
  // Arguments are evaluated when a branch asks for them; index 0 here is args[1], as args[0] is
  // the object.
  const auto arg = [&](std::size_t i) { return eval(*e.args[i + 1], s); };
  const std::string& m = e.name;
  if (object.kind == Value::Kind::kString) {
    const std::string& t = object.text;
    if (m == "contains") return Value::of(t.find(need(arg(0), Value::Kind::kString).text) != std::string::npos);
    if (m == "beginsWith") return Value::of(t.starts_with(need(arg(0), Value::Kind::kString).text));
    if (m == "endsWith") return Value::of(t.ends_with(need(arg(0), Value::Kind::kString).text));
    if (m == "toLowerCase" || m == "toUpperCase") {
      std::string out = t;
      for (char& c : out) {
        // Only ASCII letters change. The bytes of other UTF-8 characters lie outside these ranges
        // and pass through untouched.
        if (m == "toLowerCase" && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (m == "toUpperCase" && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return Value::of(std::move(out));
    }
    if (m == "replace") {
      const std::string from = need(arg(0), Value::Kind::kString).text;
      const std::string to = need(arg(1), Value::Kind::kString).text;
      // An empty search text matches at every position without moving `at` forward, so the loop
      // below would not end.
      if (from.empty()) return object;
      std::string out;
      std::size_t at = 0;
      // Goes on behind each match and does not look again at what it inserted: "aaa" with "aa"
      // replaced by "b" gives "ba".
      for (std::size_t hit; (hit = t.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(t, at, hit - at);
        out += to;
      }
      out.append(t, at, std::string::npos);
      return Value::of(std::move(out));
    }
    throw EvalError{};
  }
  // Everything but a string must be a snapshot from here on; calling a method on a number,
  // boolean, null or array is an error.
  const Snapshot& snap = *need(object, Value::Kind::kSnapshot).snapshot;
  const RuleTree& tree = *snap.tree;
  if (m == "child") return Value::of(snap.tree, child_path(snap, arg(0)));
  if (m == "parent") {
    if (snap.path.empty()) throw EvalError{};
    return Value::of(snap.tree, Path(snap.path.begin(), snap.path.end() - 1));
  }
  if (m == "exists") return Value::of(tree.exists(snap.path));
  if (m == "hasChild") return Value::of(tree.exists(child_path(snap, arg(0))));
  if (m == "hasChildren") {
    // A node that exists but has no leaf value is one with children.
    if (e.args.size() == 1) return Value::of(tree.exists(snap.path) && tree.leaf(snap.path).is_null());
    // The list needs a name: the loop refers to the array inside it, and a temporary would be gone
    // before the first round.
    const Value list = arg(0);
    for (const auto& key : *need(list, Value::Kind::kArray).array) {
      if (!tree.exists(child_path(snap, key))) return Value::of(false);
    }
    return Value::of(true);
  }
  if (m == "getPriority") return Value{};
  const Json leaf = tree.leaf(snap.path);
  if (m == "isString") return Value::of(leaf.is_string());
  if (m == "isNumber") return Value::of(leaf.is_number());
  if (m == "isBoolean") return Value::of(leaf.is_boolean());
  if (m == "val") {
    // An object's value is not for rules to compare; missing nodes are null.
    if (leaf.is_null() && tree.exists(snap.path)) throw EvalError{};
    return from_json(leaf);
  }
  // Reached by string methods on a snapshot: data.contains('x') passes the parser, but the text
  // has to be fetched with data.val() first.
  throw EvalError{};
}

Value eval(const Expr& e, const Scope& s) {
  using K = Value::Kind;
  const auto operand = [&](std::size_t i) { return eval(*e.args[i], s); };
  const auto number = [&](std::size_t i) { return need(operand(i), K::kNumber).number; };
  // There is no truthiness: a number, string or null where a boolean is needed is an error, so
  // such a rule is false.
  const auto truth = [&](std::size_t i) { return need(operand(i), K::kBool).boolean; };
  switch (e.op) {
    case Op::kLiteral: return e.literal;
    case Op::kArray: {
      auto values = std::make_shared<Values>();
      for (std::size_t i = 0; i < e.args.size(); ++i) values->push_back(operand(i));
      Value v;
      v.kind = K::kArray;
      v.array = std::move(values);
      return v;
    }
    case Op::kVariable:
      for (const auto& [name, key] : *s.variables) {
        if (name == e.name) return Value::of(key);
      }
      throw EvalError{};
    // This is the node the rule is attached to, not the target of the request. A rule at a that is
    // evaluated for a write to a/b sees a.
    case Op::kData: return Value::of(s.before, *s.location);
    case Op::kNewData:
      if (!s.after) throw EvalError{};
      return Value::of(s.after, *s.location);
    case Op::kRoot: return Value::of(s.before, Path{});
    case Op::kNow: return Value::of(static_cast<double>(s.now));
    // Requests carry no identity, so a rule that demands auth != null refuses.
    case Op::kAuth: return Value{};
    case Op::kProperty: {
      const Value object = operand(0);
      return Value::of(utf16_length(need(object, K::kString).text));
    }
    case Op::kCall: return call(e, s);
    case Op::kNot: return Value::of(!truth(0));
    case Op::kNegate: return Value::of(-number(0));
    case Op::kMul: return Value::of(number(0) * number(1));
    case Op::kDiv: return Value::of(number(0) / number(1));
    // The result takes the sign of the dividend, as in JavaScript: -5 % 3 is -2.
    case Op::kMod: return Value::of(std::fmod(number(0), number(1)));
    case Op::kSub: return Value::of(number(0) - number(1));
    // Two numbers add; with a string on either side the other may be a string or a number and is
    // joined as text. By left grouping 1 + 2 + 'a' is "3a". Booleans and null are errors.
    case Op::kAdd: {
      const Value a = operand(0);
      const Value b = operand(1);
      if (a.kind == K::kNumber && b.kind == K::kNumber) return Value::of(a.number + b.number);
      const auto text = [](const Value& v) {
        if (v.kind == K::kString) return v.text;
        if (v.kind == K::kNumber) return number_text(v.number);
        throw EvalError{};
      };
      if (a.kind != K::kString && b.kind != K::kString) throw EvalError{};
      return Value::of(text(a) + text(b));
    }
    case Op::kLess: case Op::kLessEq: case Op::kGreater: case Op::kGreaterEq: {
      const Value a = operand(0);
      const Value b = operand(1);
      int order = 0;
      if (a.kind == K::kNumber && b.kind == K::kNumber) {
        // With NaN both tests below are false and the order would come out as 0, making <= and >=
        // true.
        if (std::isnan(a.number) || std::isnan(b.number)) return Value::of(false);
        order = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
      } else if (a.kind == K::kString && b.kind == K::kString) {
        // Compares byte by byte, which for UTF-8 is the order of the code points; case matters.
        order = a.text.compare(b.text);
      } else {
        throw EvalError{};
      }
      switch (e.op) {
        case Op::kLess: return Value::of(order < 0);
        case Op::kLessEq: return Value::of(order <= 0);
        case Op::kGreater: return Value::of(order > 0);
        default: return Value::of(order >= 0);
      }
    }
    case Op::kEqual: return Value::of(equal(operand(0), operand(1)));
    case Op::kNotEqual: return Value::of(!equal(operand(0), operand(1)));
    // The right side is evaluated only when the left does not settle the result, so a guard such
    // as data.exists() && ... can protect what follows. An error on the left is not rescued: it
    // fails the whole rule, for || as well.
    case Op::kAnd: return Value::of(truth(0) && truth(1));
    case Op::kOr: return Value::of(truth(0) || truth(1));
    case Op::kChoose: return truth(0) ? operand(1) : operand(2);
  }
  throw EvalError{};
}

}  // namespace

// --- the rules tree ----------------------------------------------------------------------------

struct Rule {
  bool constant = false;
  std::unique_ptr<Expr> expr;  // null: the constant

  bool holds(const Scope& s) const {
    if (!expr) return constant;
    try {
      const Value v = eval(*expr, s);
      // Only the boolean true grants; a rule that yields a number, a string or a snapshot counts
      // as false.
      return v.kind == Value::Kind::kBool && v.boolean;
    } catch (const EvalError&) {
      return false;
    }
  }
};

struct RuleNode {
  // For read and write a missing rule and a false one both grant nothing. For validate they
  // differ: a missing one passes, a false one refuses.
  std::optional<Rule> read, write, validate;
  std::map<std::string, std::unique_ptr<RuleNode>> children;
  std::string variable;  // "$name" of the wildcard child
  std::unique_ptr<RuleNode> any;
  bool validates_below = false;  // a .validate here or anywhere below

  // The rule node for the child `key`, binding the wildcard's variable when it is the one.
  const RuleNode* match(const std::string& key,
                        std::vector<std::pair<std::string, std::string>>& vars) const {
    // A fixed key wins over the wildcard outright: the wildcard's rules are not consulted for it,
    // even where the fixed node has none.
    if (const auto it = children.find(key); it != children.end()) return it->second.get();
    if (any) {
      vars.emplace_back(variable, key);
      return any.get();
    }
    return nullptr;
  }
};

namespace {

// Builds one node and, by recursion, all below it. `variables` is the stack of wildcard names
// bound on the way here, and `where` is the place named in error messages.
std::unique_ptr<RuleNode> parse_node(const Json& j, const std::string& where,
                                     std::vector<std::string>& variables, std::size_t depth) {
  if (!j.is_object()) throw RulesError(where + ": a rule node must be an object");
  if (depth > kMaxDepth) throw RulesError(where + ": rules nest deeper than the tree");
  auto node = std::make_unique<RuleNode>();
  for (const auto& [key, value] : j.items()) {
    const std::string at = where + "/" + key;
    if (key == ".read" || key == ".write" || key == ".validate") {
      Rule rule;
      if (value.is_boolean()) {
        rule.constant = value.get<bool>();
      } else if (value.is_string()) {
        try {
          rule.expr = Parser(value.get_ref<const std::string&>(), variables, key != ".read").parse();
        } catch (const RulesError& e) {
          throw RulesError(at + ": " + e.what());
        }
      } else {
        throw RulesError(at + ": must be true, false or an expression in a string");
      }
      (key == ".read" ? node->read : key == ".write" ? node->write : node->validate) = std::move(rule);
    } else if (key == ".indexOn") {
      // Only an index hint on the hosted service; every order is served here without one.
    } else if (!key.empty() && key.front() == '.') {
      throw RulesError(at + ": unknown rule " + key);
    } else if (!key.empty() && key.front() == '$') {
      if (node->any) throw RulesError(at + ": a second wildcard beside " + node->variable);
      if (key.size() < 2 || !valid_key(key.substr(1))) throw RulesError(at + ": not a variable name");
      // eval looks variables up by name and takes the first match, so a second binding of the same
      // name would be hidden by the outer one.
      if (std::find(variables.begin(), variables.end(), key) != variables.end()) {
        throw RulesError(at + ": " + key + " is already bound above");
      }
      // Bound only while the wildcard's own subtree is parsed; a rule beside $user cannot use
      // $user.
      variables.push_back(key);
      node->variable = key;
      node->any = parse_node(value, at, variables, depth + 1);
      variables.pop_back();
    } else {
      if (auto error = key_error(key)) throw RulesError(at + ": " + *error);
      node->children[key] = parse_node(value, at, variables, depth + 1);
    }
  }
  // Needs the children's flags and so comes last. can_write and validate_below use it to leave
  // subtrees without any .validate unvisited.
  node->validates_below = node->validate.has_value() ||
                          (node->any && node->any->validates_below) ||
                          std::any_of(node->children.begin(), node->children.end(),
                                      [](const auto& c) { return c.second->validates_below; });
  return node;
}

using Variables = std::vector<std::pair<std::string, std::string>>;

// .validate of the new value's own nodes below `location`.
bool validate_below(const RuleNode& node, const Path& location, const Json& value,
                    Variables& vars, const Scope& base) {
  // The .validate of `node` itself is the caller's job; this handles only what lies below it.
  if (!node.validates_below || !is_parent(value)) return true;
  Path child = location;
  // One slot at the end is overwritten for each key, so the path is copied once per level and not
  // once per child.
  child.emplace_back();
  const auto visit = [&](const std::string& key, const Json& v) {
    // Parts that vanish when stored are deletions and need no validation.
    if (!present(v)) return true;
    const std::size_t bound = vars.size();
    const RuleNode* next = node.match(key, vars);
    bool ok = true;
    // A key without a rule node, or with no .validate at or below it, is accepted as it is.
    if (next && next->validates_below) {
      child.back() = key;
      Scope s = base;
      s.location = &child;
      s.variables = &vars;
      ok = (!next->validate || next->validate->holds(s)) && validate_below(*next, child, v, vars, base);
    }
    // Drops the wildcard binding of this child, or the next one would still find the old key under
    // the same name.
    vars.resize(bound);
    return ok;
  };
  if (value.is_object()) {
    for (const auto& [key, v] : value.items()) {
      if (!visit(key, v)) return false;
    }
  } else {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!visit(std::to_string(i), value[i])) return false;
    }
  }
  return true;
}

}  // namespace

// The root is never null outside a moved-from object, and the walks below rely on that. The
// destructor and the moves are defined here, where RuleNode is complete.
Rules::Rules() : root_(std::make_unique<RuleNode>()) {}
Rules::Rules(Rules&&) noexcept = default;
Rules& Rules::operator=(Rules&&) noexcept = default;
Rules::~Rules() = default;

Rules Rules::parse(std::string_view text) {
  // Comments are allowed in the rules text. Bad JSON gives a discarded value instead of the
  // library's exception, so callers see only RulesError.
  const Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                             /*ignore_comments=*/true);
  if (j.is_discarded()) throw RulesError("the rules are not valid JSON");
  if (!j.is_object() || j.size() != 1 || !j.contains("rules")) {
    throw RulesError("the rules file must be an object with the one member \"rules\"");
  }
  Rules rules;
  std::vector<std::string> variables;
  // The check above must come first: on a const object the library's operator[] requires the key
  // to exist.
  rules.root_ = parse_node(j["rules"], "rules", variables, 0);
  return rules;
}

Rules Rules::open() {
  Rules rules;
  // A grant at the root reaches every path below it, so these two constants open the whole tree,
  // and without a .validate no value is refused.
  rules.root_->read = Rule{true, nullptr};
  rules.root_->write = Rule{true, nullptr};
  return rules;
}

const Rules& Rules::game() {
  // Parsed on the first call and kept until the program ends, so the reference stays valid;
  // initialisation of a local static is thread-safe.
  static const Rules rules = parse(game_rules_text());
  return rules;
}

bool Rules::can_read(const Path& path, const RuleTree& tree, int64_t now_ms) const {
  Variables vars;
  Path location;
  // The scope points at vars and location, so the additions in the loop show in it at once. Both
  // must always match `node` when a rule is evaluated.
  Scope s{&tree, nullptr, now_ms, &vars, &location};
  const RuleNode* node = root_.get();
  for (std::size_t i = 0;; ++i) {
    // The first true on the way down grants everything below it, and a false further down cannot
    // take that back. Reading a/b tries the root, then a, then b. Rules below the target are not
    // asked, so a grant on a child does not open its parent.
    if (node->read && node->read->holds(s)) return true;
    if (i == path.size()) return false;
    node = node->match(path[i], vars);
    // Without a rule node nothing deeper can grant, so the read is refused.
    if (!node) return false;
    location.push_back(path[i]);
  }
}

bool Rules::can_write(std::span<const Change> changes, const RuleTree& tree, int64_t now_ms) const {
  // All changes are judged against the one state that results from them together, so a rule for
  // one may depend on what another writes.
  const NewTree after(tree, changes);
  // Granted: every change by a .write on its way down.
  for (const auto& change : changes) {
    Variables vars;
    Path location;
    Scope s{&tree, &after, now_ms, &vars, &location};
    const RuleNode* node = root_.get();
    bool granted = false;
    for (std::size_t i = 0; node && !granted; ++i) {
      granted = node->write && node->write->holds(s);
      // The target's own rule has just been tried; deeper .write rules cannot grant a write to
      // their parent.
      if (i == change.path.size()) break;
      node = node->match(change.path[i], vars);
      location.push_back(change.path[i]);
    }
    // One refused change refuses the whole set.
    if (!granted) return false;
  }
  // Valid: every node that gets a value, once each.
  std::set<Path> checked;
  for (const auto& change : changes) {
    Variables vars;
    Path location;
    Scope s{&tree, &after, now_ms, &vars, &location};
    const RuleNode* node = root_.get();
    for (std::size_t i = 0; node && node->validates_below; ++i) {
      // Changes to a/b and a/c share the root and a, and the set has those validated once. A node
      // that is gone after the changes is not validated, so a .validate cannot prevent its own
      // node's deletion, though one further up may.
      if (node->validate && checked.insert(location).second && after.exists(location) &&
          !node->validate->holds(s)) {
        return false;
      }
      if (i == change.path.size()) {
        // The loop has covered the nodes down to the target; this covers the nodes inside the new
        // value. A change without a value has none.
        if (change.value && !validate_below(*node, location, *change.value, vars, s)) return false;
        break;
      }
      node = node->match(change.path[i], vars);
      location.push_back(change.path[i]);
    }
  }
  return true;
}

// --- trees over the store and over JSON --------------------------------------------------------

bool StoreRuleTree::exists(const Path& path) const {
  // Rules on one path tend to ask about the same nodes again, so answers are kept. They are not
  // refreshed here: do not use the object across a change to the store.
  if (const auto it = exists_.find(path); it != exists_.end()) return it->second;
  return exists_[path] = store_.exists(path);
}

Json StoreRuleTree::leaf(const Path& path) const {
  if (const auto it = leaves_.find(path); it != leaves_.end()) return it->second;
  ReadOptions shallow;
  shallow.shallow = true;
  // A shallow read shows children only as true, so a large object is not loaded just to learn that
  // it is no leaf, and a small nesting bound is enough.
  Json v = parse_bounded(store_.read(path, shallow), 2);
  // Keeps to the convention that null means "no leaf here"; text that does not parse is treated
  // the same way.
  if (v.is_object() || v.is_discarded()) v = nullptr;
  return leaves_[path] = v;
}

std::vector<std::string> StoreRuleTree::child_keys(const Path& path) const {
  return store_.child_keys(path);
}

bool JsonRuleTree::exists(const Path& path) const {
  const Json* v = navigate(value_, path);
  return v && present(*v);
}

Json JsonRuleTree::leaf(const Path& path) const {
  const Json* v = navigate(value_, path);
  // Null for a missing node and for one with children, as in the other trees, so call() needs no
  // special case for any of them.
  if (!v || is_parent(*v)) return nullptr;
  return *v;
}

std::vector<std::string> JsonRuleTree::child_keys(const Path& path) const {
  const Json* v = navigate(value_, path);
  return v ? present_keys(*v) : std::vector<std::string>{};
}

int64_t rules_now() {
  using namespace std::chrono;
  // Wall-clock milliseconds since the Unix epoch, the unit that `now` has in expressions.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace gearyard::db
