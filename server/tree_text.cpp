/*
 * Turns leaf rows, sorted by encoded path, into one JSON text. A stack of open objects, open_,
 * holds the chain from the node being read down to the parent of the last leaf. Each add() closes
 * the objects the new leaf is not under, opens the missing ones and hangs the leaf on the top one.
 * finish() closes the rest, writes the tree recursively and resets the state, so the same TreeText
 * can take another set of rows.
 */
#include "server/tree_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

#include "server/keys.h"

namespace gearyard::db {
namespace {

// The pieces are views into `relative` and live no longer than it does. An empty path gives no
// pieces, which add() takes to mean the node itself.
std::vector<std::string_view> split_encoded(std::string_view relative) {
  std::vector<std::string_view> out;
  if (relative.empty()) return out;
  std::size_t start = 1;  // skip the leading separator
  while (true) {
    const std::size_t end = relative.find(kSeparator, start);
    if (end == std::string_view::npos) {
      out.push_back(relative.substr(start));
      return out;
    }
    out.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  append_json_string_part(out, text);
  out += '"';
}

void append_json_string_part(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // start of the bytes that need no escape, copied in one go
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up, the parts of multi-byte UTF-8 characters, do not
    // compare as negative and are copied unchanged.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
  }
  out.append(text.data() + run, text.size() - run);
}

void append_json_double(std::string& out, double value) {
  // The same digits as the echo of a request body (nlohmann's shortest round trip), and a stored
  // double stays a double when read back: "1.0", never "1".
  std::array<char, 64> buf;
  // The value must be finite. No terminator is written, so the returned end gives the length.
  const char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), value);
  out.append(static_cast<const char*>(buf.data()), end);
}

void append_json_leaf(std::string& out, const LeafValue& value) {
  switch (value.type) {
    case LeafType::kBool: out += value.integer ? "true" : "false"; break;
    case LeafType::kInt: {
      // The longest int64_t takes 20 characters with its sign, so the conversion always fits.
      char buf[24];
      const auto res = std::to_chars(buf, buf + sizeof buf, value.integer);
      out.append(buf, res.ptr);
      break;
    }
    case LeafType::kDouble: append_json_double(out, value.real); break;
    case LeafType::kString: append_json_string(out, value.text); break;
  }
}

void TreeText::add(std::string_view relative, const LeafValue& value) {
  if (!any_) {
    open_.clear();
    open_.emplace_back();
    any_ = true;
  }
  const auto segments = split_encoded(relative);
  // An estimate only: a wrong one costs a reallocation or some spare memory, never a wrong answer.
  bytes_ += relative.size() + value.text.size() + 24;
  Node leaf;
  leaf.object = false;
  leaf.type = value.type;
  leaf.integer = value.integer;
  leaf.real = value.real;
  if (value.type == LeafType::kString) leaf.text.assign(value.text);
  if (segments.empty()) {  // the node itself is a leaf
    leaf.key = std::move(open_[0].key);
    open_[0] = std::move(leaf);
    return;
  }
  // Close the open objects that are not ancestors of this leaf, then open the missing ones.
  std::size_t common = 0;
  // The last segment is the leaf's own key, so it is never matched against an open object. With a
  // and b open, the path a, c, d gives common = 1: b is closed, c is opened and d is added to it.
  // A closed object is not reopened, so rows out of order would write its key twice.
  while (common + 1 < open_.size() && common + 1 < segments.size() &&
         open_[common + 1].key == segments[common]) {
    ++common;
  }
  while (open_.size() > common + 1) pop();
  for (std::size_t i = common; i + 1 < segments.size(); ++i) {
    Node child;
    child.key.assign(segments[i]);
    open_.push_back(std::move(child));
  }
  leaf.key.assign(segments.back());
  open_.back().children.push_back(std::move(leaf));
}

// Needs at least two open nodes, since the closed one moves into the children of the one below.
void TreeText::pop() {
  Node done = std::move(open_.back());
  open_.pop_back();
  open_.back().children.push_back(std::move(done));
}

std::string TreeText::finish() {
  if (!any_) return "null";
  while (open_.size() > 1) pop();
  std::string out;
  out.reserve(bytes_ + bytes_ / 4);
  emit(open_[0], out);
  open_.clear();
  any_ = false;
  bytes_ = 0;
  return out;
}

void TreeText::emit(const Node& node, std::string& out) const {
  if (node.object) {
    emit_object(node, out);
    return;
  }
  LeafValue leaf;
  leaf.type = node.type;
  leaf.integer = node.integer;
  leaf.real = node.real;
  leaf.text = node.text;
  append_json_leaf(out, leaf);
}

void TreeText::emit_object(const Node& node, std::string& out) const {
  const auto& kids = node.children;
  // Most objects have no integer keys: their storage order is the answer order.
  const bool plain = std::none_of(kids.begin(), kids.end(), [](const Node& kid) {
    // Just a quick filter: a false hit only leads to the longer path, where int_key() decides.
    const char c = kid.key.empty() ? 'x' : kid.key[0];
    return c == '-' || (c >= '0' && c <= '9');
  });
  if (plain) {
    out += '{';
    for (std::size_t i = 0; i < kids.size(); ++i) {
      if (i) out += ',';
      append_json_string(out, kids[i].key);
      out += ':';
      emit(kids[i], out);
    }
    out += '}';
    return;
  }
  // Integer keys are answered first; the others keep their storage (byte) order.
  std::vector<std::pair<int32_t, const Node*>> ints;
  std::vector<const Node*> texts;
  for (const auto& kid : kids) {
    if (const auto n = int_key(kid.key)) ints.emplace_back(*n, &kid);
    else texts.push_back(&kid);
  }
  // Byte order puts "10" before "9", so integer keys need sorting by value.
  std::sort(ints.begin(), ints.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  // Once sorted, the first and last keys bound all the others. Keys 0, 1, 3 pass (3 < 6) and make
  // an array; keys 0, 4 do not (4 < 4 is false) and stay an object.
  if (arrays_ && texts.empty() && !ints.empty() && ints.front().first >= 0 &&
      static_cast<int64_t>(ints.back().first) < 2 * static_cast<int64_t>(ints.size())) {
    out += '[';
    int32_t next = 0;
    for (const auto& [index, kid] : ints) {
      // Keys 1 and 3 give [null,a,null,b]: only a null at index 0 goes without a comma.
      for (; next < index; ++next) out += next == 0 ? "null" : ",null";
      if (next > 0) out += ',';
      emit(*kid, out);
      next = index + 1;
    }
    out += ']';
    return;
  }

  out += '{';
  // Shared by both loops below, so the comma between the last integer key and the first text key
  // is not lost.
  bool first = true;
  const auto member = [&](const Node* kid) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, kid->key);
    out += ':';
    emit(*kid, out);
  };
  for (const auto& entry : ints) member(entry.second);
  for (const Node* kid : texts) member(kid);
  out += '}';
}

}  // namespace gearyard::db
