/*
 * Parses JSON text into a tree of values and writes such a tree back as pure ASCII JSON. The
 * parser is a recursive descent over a pair of pointers: value() picks a method by the first
 * character, and the first failure ends the parse with its reason and byte offset. Objects keep
 * their members in order in a vector, with a hash index for larger ones. That index holds views of
 * the keys inside the vector, so whatever moves the members must drop it. The typed getters do not
 * fail on a wrong type but return a fallback.
 */
#include "platform/net/json.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace gy::net {

namespace {
// Objects up to this many members are searched in order; larger ones get a key index.
constexpr size_t kIndexFrom = 8;
// The getters return references, so their fallbacks have to outlive the call.
const std::string kEmptyString;
const Json::Array kEmptyArray;
const JsonObject kEmptyObject;
}  // namespace

// ---- JsonObject ----

JsonObject::~JsonObject() = default;

// The index is not copied, because its views point at the keys of the source; the copy builds its
// own when first searched.
JsonObject::JsonObject(const JsonObject& o) : members_(o.members_) {}

JsonObject& JsonObject::operator=(const JsonObject& o) {
  if (this != &o) {
    members_ = o.members_;
    index_.reset();
  }
  return *this;
}

// Builds the index on demand from const lookups, so the first search of a large object writes to
// it. Two threads must not make that search on the same object at once.
void JsonObject::index() const {
  if (index_ || members_.size() <= kIndexFrom) return;
  auto map = std::make_unique<std::unordered_map<std::string_view, uint32_t>>();
  map->reserve(members_.size());
  for (uint32_t i = 0; i < members_.size(); ++i) map->emplace(members_[i].key, i);
  index_ = std::move(map);
}

// Eight members are searched in order, nine go through the index. The pointer returned is good
// until a new member makes the vector grow.
const Json* JsonObject::find(std::string_view key) const {
  if (members_.size() > kIndexFrom) {
    index();
    auto it = index_->find(key);
    return it == index_->end() ? nullptr : &members_[it->second].value;
  }
  for (const JsonMember& m : members_)
    if (m.key == key) return &m.value;
  return nullptr;
}

Json* JsonObject::find(std::string_view key) {
  return const_cast<Json*>(static_cast<const JsonObject*>(this)->find(key));
}

// Throws std::out_of_range for a bad position. It gives access to the value alone, since changing
// a key would break the index.
Json& JsonObject::value_at(size_t i) { return members_.at(i).value; }

// An existing key keeps its position and gets the new value; a new key goes to the end. The
// reference returned holds until a later insertion moves the members.
Json& JsonObject::set(std::string key, Json value) {
  if (Json* there = find(key)) return *there = std::move(value);
  // Keys are views into the members: a growing vector moves them, so the index starts again.
  const bool moves = members_.size() == members_.capacity();
  members_.push_back(JsonMember{std::move(key), std::move(value)});
  // With nine indexed members and room to spare, the tenth is entered at position 9 and the index
  // stays. After a reallocation it is dropped, and the next find() rebuilds it.
  if (moves || !index_) {
    index_.reset();
  } else {
    index_->emplace(members_.back().key, static_cast<uint32_t>(members_.size() - 1));
  }
  return members_.back().value;
}

// ---- Json ----

bool Json::as_bool(bool fallback) const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return fallback;
}

// Doubles are cut towards zero: 2.9 gives 2 and -2.9 gives -2. The bounds lie just inside the
// int64_t range, so the cast is defined; NaN or 1e19 gives the fallback.
int64_t Json::as_int(int64_t fallback) const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    if (std::isfinite(*d) && *d >= -9.2e18 && *d <= 9.2e18) return static_cast<int64_t>(*d);
  }
  return fallback;
}

double Json::as_double(double fallback) const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  // Integers beyond 2^53 may be rounded here.
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  return fallback;
}

const std::string& Json::as_string() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return kEmptyString;
}

const Json::Array& Json::as_array() const {
  if (auto* a = std::get_if<Array>(&v_)) return *a;
  return kEmptyArray;
}

const JsonObject& Json::as_object() const {
  if (auto* o = std::get_if<JsonObject>(&v_)) return *o;
  return kEmptyObject;
}

const Json* Json::find(std::string_view key) const {
  if (auto* o = std::get_if<JsonObject>(&v_)) return o->find(key);
  return nullptr;
}

// A value of another type is replaced by an empty object first, so its former content is lost.
Json& Json::set(std::string key, Json value) {
  if (!is_object()) v_ = JsonObject{};
  return std::get<JsonObject>(v_).set(std::move(key), std::move(value));
}

// ---- parsing ----

class JsonParser {
 public:
  JsonParser(std::string_view text, int max_depth) : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

  // On failure the half-built tree is replaced by null, so callers see either a whole value or an
  // error. For the text "{} x" the error names byte 3, where the x stands.
  JsonParseResult run() {
    JsonParseResult r;
    skip_space();
    if (!value(r.value, 0)) {
      r.value = Json();
      r.error = error_ + " at byte " + std::to_string(offset());
      return r;
    }
    skip_space();
    if (p_ != end_) {
      r.value = Json();
      r.error = "text after the value at byte " + std::to_string(offset());
    }
    return r;
  }

 private:
  size_t offset() const { return static_cast<size_t>(p_ - begin_); }
  // Keeps the first reason and returns false, so callers can fail and return in one step.
  bool fail(const char* why) {
    if (error_.empty()) error_ = why;
    return false;
  }
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  // The length is tested before memcmp so that a text ending in "tru" is not read past its end. In
  // "truex" the word matches, and the x is refused by whatever reads next.
  bool literal(const char* word, size_t n) {
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return fail("malformed literal");
    p_ += n;
    return true;
  }

  // Expects leading spaces to be skipped already. depth counts the containers around this value,
  // which bounds the recursion: with a maximum of 2, "[[1]]" passes and "[[[1]]]" fails at the
  // third bracket.
  bool value(Json& out, int depth) {
    if (p_ == end_) return fail("unexpected end of text");
    switch (*p_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = Json(std::move(s));
        return true;
      }
      case 't': out = Json(true); return literal("true", 4);
      case 'f': out = Json(false); return literal("false", 5);
      case 'n': out = Json(); return literal("null", 4);
      // Characters that can start no value end here too, and number() reports them as unexpected.
      default: return number(out);
    }
  }

  // For a repeated key the last value wins at the first position: {"a":1,"b":2,"a":3} gives a = 3,
  // then b = 2.
  bool object(Json& out, int depth) {
    if (depth > max_depth_) return fail("nesting too deep");
    ++p_;
    JsonObject obj;
    skip_space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      out = Json(std::move(obj));
      return true;
    }
    // Means that unchecked members were appended, not that a repeat was found.
    bool duplicates = false;
    obj.members_.reserve(4);  // a listing record's four members in one allocation
    while (true) {
      skip_space();
      // Also refuses a trailing comma, since a name must follow each comma.
      if (p_ == end_ || *p_ != '"') return fail("expected a member name");
      JsonMember m;
      if (!string(m.key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return fail("expected ':'");
      ++p_;
      skip_space();
      if (!value(m.value, depth)) return false;
      // Small objects check for a repeated key at once; large ones when their index is built.
      if (obj.members_.size() < kIndexFrom) {
        // At most seven members are present here, so find() compares keys in order and builds no
        // index while the vector is still growing.
        if (Json* there = obj.find(m.key)) {
          *there = std::move(m.value);
        } else {
          obj.members_.push_back(std::move(m));
        }
      } else {
        obj.members_.push_back(std::move(m));
        duplicates = true;
      }
      skip_space();
      if (p_ == end_) return fail("unexpected end of text in an object");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        break;
      }
      return fail("expected ',' or '}'");
    }
    if (duplicates) merge_duplicates(obj);
    out = Json(std::move(obj));
    return true;
  }

  // Checks the whole object in one hashed pass after its last member, instead of searching for
  // each member as it comes. The common case of no repeats changes nothing in the vector.
  static void merge_duplicates(JsonObject& obj) {
    auto& ms = obj.members_;
    std::unordered_map<std::string_view, uint32_t> seen;
    seen.reserve(ms.size());
    bool any = false;
    for (uint32_t i = 0; i < ms.size(); ++i) {
      auto [it, fresh] = seen.emplace(ms[i].key, i);
      if (!fresh) {
        any = true;
        break;
      }
    }
    if (!any) {
      // The map already pairs each key with its position, so it becomes the index without a second
      // pass.
      obj.index_ = std::make_unique<std::unordered_map<std::string_view, uint32_t>>(std::move(seen));
      return;
    }
    std::vector<JsonMember> kept;
    kept.reserve(ms.size());
    // Owns its keys, because the members are moved from ms to kept during the loop and views of
    // them would not last.
    std::unordered_map<std::string, uint32_t> place;
    for (JsonMember& m : ms) {
      auto it = place.find(m.key);
      if (it != place.end()) {
        kept[it->second].value = std::move(m.value);
      } else {
        place.emplace(m.key, static_cast<uint32_t>(kept.size()));
        kept.push_back(std::move(m));
      }
    }
    ms = std::move(kept);
    // The members now have new places; find() builds a fresh index if more than eight remain.
    obj.index_.reset();
  }

  bool array(Json& out, int depth) {
    if (depth > max_depth_) return fail("nesting too deep");
    ++p_;
    Json::Array arr;
    skip_space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      out = Json(std::move(arr));
      return true;
    }
    while (true) {
      skip_space();
      // The element is parsed in place at the end of arr. Nested arrays fill vectors of their own,
      // so the reference from back() stays good during the call.
      arr.emplace_back();
      // In "[1,]" this call meets the closing bracket and fails, so a trailing comma is refused.
      if (!value(arr.back(), depth)) return false;
      skip_space();
      if (p_ == end_) return fail("unexpected end of text in an array");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        break;
      }
      return fail("expected ',' or ']'");
    }
    out = Json(std::move(arr));
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // Starts at the first digit and moves p_ only when all four are good. The digits 00e9 give 0xE9,
  // that is 233.
  bool hex4(unsigned& out) {
    if (end_ - p_ < 4) return fail("short \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex(p_[i]);
      if (h < 0) return fail("bad \\u escape");
      out = out * 16 + static_cast<unsigned>(h);
    }
    p_ += 4;
    return true;
  }
  // Expects a code point up to 0x10FFFF that is no surrogate; string() sees to that. For 0xE9 the
  // two bytes are C0|03 = C3 and 80|29 = A9.
  static void put_utf8(std::string& s, unsigned cp) {
    if (cp < 0x80) {
      s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // Expects p_ on the opening quote and leaves it after the closing one. Bytes from 0x80 up are
  // copied without a UTF-8 check; bad sequences are dealt with when the text is written.
  bool string(std::string& out) {
    ++p_;  // the opening quote
    const char* run = p_;
    // Plain runs are copied whole; only escapes are taken one by one.
    while (true) {
      const char* q = p_;
      while (q != end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
      out.append(run, q);
      p_ = q;
      if (p_ == end_) return fail("unterminated string");
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\') return fail("control character in a string");
      ++p_;
      if (p_ == end_) return fail("unterminated escape");
      const char e = *p_++;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          unsigned cp;
          if (!hex4(cp)) return false;
          // A second escape takes six characters: the backslash, the u and four digits. With fewer
          // left, or something else there, the high surrogate stands alone.
          if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* back = p_;
            p_ += 2;
            unsigned lo;
            if (!hex4(lo)) return false;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
              // For D83D and DE00 this is 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            } else {
              p_ = back;  // a lone high surrogate; the next escape stands on its own
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so the replacement
            // character is stored instead.
            cp = 0xFFFD;
          }
          put_utf8(out, cp);
          break;
        }
        default: return fail("bad escape");
      }
      // The next plain run starts after the escape, so its source characters are not copied as
      // well.
      run = p_;
    }
  }

  // Walks the JSON grammar by hand, because from_chars would also take forms that JSON forbids,
  // such as "inf" or "01".
  bool number(Json& out) {
    const char* start = p_;
    const char* q = p_;
    if (q != end_ && *q == '-') ++q;
    if (q == end_ || *q < '0' || *q > '9') return fail("unexpected character");
    // Nothing may follow a leading zero but a fraction or an exponent. For "01" the number ends
    // after the 0, and the caller refuses the 1.
    if (*q == '0') {
      ++q;
    } else {
      while (q != end_ && *q >= '0' && *q <= '9') ++q;
    }
    bool integral = true;
    if (q != end_ && *q == '.') {
      integral = false;
      ++q;
      if (q == end_ || *q < '0' || *q > '9') return fail("malformed number");
      while (q != end_ && *q >= '0' && *q <= '9') ++q;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      integral = false;
      ++q;
      if (q != end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_ || *q < '0' || *q > '9') return fail("malformed number");
      while (q != end_ && *q >= '0' && *q <= '9') ++q;
    }
    p_ = q;
    // Whole numbers that fit int64_t stay exact. 9223372036854775808 is one too large and falls
    // through to double; "1.0" and "1e3" are doubles from the start.
    if (integral) {
      int64_t i = 0;
      auto [ptr, ec] = std::from_chars(start, q, i);
      if (ec == std::errc() && ptr == q) {
        out = Json(static_cast<long long>(i));
        return true;
      }
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(start, q, d);
    if (ptr != q || (ec != std::errc() && ec != std::errc::result_out_of_range)) return fail("malformed number");
    out = Json(d);
    return true;
  }

  const char* p_;
  const char* end_;
  // Must be declared after p_, because members are initialised in order of declaration and this
  // one copies the start of the text.
  const char* begin_ = p_;
  int max_depth_;
  std::string error_;
};

JsonParseResult parse_json(std::string_view text, int max_depth) { return JsonParser(text, max_depth).run(); }

// ---- writing ----

namespace {

// The next code point of UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
unsigned next_code_point(const std::string& s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = b(i);
  int n = 0;
  unsigned cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    n = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= n; ++k) {
    // On a broken sequence just the first byte is skipped, so the bytes after it are read afresh.
    // E2 28 gives U+FFFD and then an ordinary "(".
    if (i + k >= s.size() || (b(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The least code point that needs n continuation bytes. C0 AF decodes to 0x2F, below 0x80, so
  // this overlong form is refused.
  static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return cp;
}

// Writes one UTF-16 unit, so u must not exceed 0xFFFF; write_string() splits larger code points
// first.
void put_unit(std::string& out, unsigned u) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  out.push_back(kHex[(u >> 12) & 15]);
  out.push_back(kHex[(u >> 8) & 15]);
  out.push_back(kHex[(u >> 4) & 15]);
  out.push_back(kHex[u & 15]);
}

void write_string(std::string& out, const std::string& s) {
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 32 && c <= 126) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    const unsigned cp = next_code_point(s, i);
    if (cp >= 0x10000) {
      // The reverse of the join in string(): 1F600 less 10000 is F600, whose upper ten bits 3D
      // give D83D and lower ten bits 200 give DE00.
      put_unit(out, 0xD800 + ((cp - 0x10000) >> 10));
      put_unit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put_unit(out, cp);
    }
  }
  out.push_back('"');
}

void write_value(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::Type::Null: out += "null"; break;
    case Json::Type::Bool: out += v.as_bool() ? "true" : "false"; break;
    case Json::Type::Int: out += std::to_string(v.as_int()); break;
    case Json::Type::Double: {
      const double d = v.as_double();
      if (!std::isfinite(d)) {
        out += "null";  // JSON has no infinities
        break;
      }
      char buf[32];
      // Without a precision, to_chars gives the shortest text that reads back as the same double,
      // at most 24 characters. 1.0 is written as "1", so parsing it again yields an integer.
      auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
      out.append(buf, p);
      break;
    }
    case Json::Type::String: write_string(out, v.as_string()); break;
    case Json::Type::Array: {
      out.push_back('[');
      bool first = true;
      for (const Json& e : v.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        write_value(out, e);
      }
      out.push_back(']');
      break;
    }
    case Json::Type::Object: {
      out.push_back('{');
      bool first = true;
      // Members are written in their stored order, so parsing and writing an object keeps its
      // layout.
      for (const JsonMember& m : v.as_object().members()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, m.key);
        out.push_back(':');
        write_value(out, m.value);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string to_ascii_json(const Json& value) {
  std::string out;
  write_value(out, value);
  return out;
}

}  // namespace gy::net
