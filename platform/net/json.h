#pragma once
// The JSON value of the shared database's answers and bodies. Objects keep their members in the
// order of the text (or of insertion) and find a member by key in constant time once they are
// large, so a listing of 100,000 machines parses in one pass and is read without a quadratic step.
// Integral numbers are 64-bit integers, other numbers doubles; "null" is a value of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace gy::net {

class Json;
struct JsonMember;

// Members in order; a key index is built for objects past a few members.
class JsonObject {
 public:
  JsonObject() = default;
  JsonObject(const JsonObject& o);
  JsonObject& operator=(const JsonObject& o);
  JsonObject(JsonObject&&) noexcept = default;
  JsonObject& operator=(JsonObject&&) noexcept = default;
  ~JsonObject();

  size_t size() const { return members_.size(); }
  bool empty() const { return members_.empty(); }
  const std::vector<JsonMember>& members() const { return members_; }
  // The value of the member at a place in the order (the key stays as it is).
  Json& value_at(size_t i);
  // Null when there is no such member.
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  // Sets the member, keeping the place of one that exists, else adding it at the end.
  Json& set(std::string key, Json value);

 private:
  friend class JsonParser;
  void index() const;
  std::vector<JsonMember> members_;
  mutable std::unique_ptr<std::unordered_map<std::string_view, uint32_t>> index_;
};

class Json {
 public:
  enum class Type : uint8_t { Null, Bool, Int, Double, String, Array, Object };
  using Array = std::vector<Json>;

  Json() = default;
  Json(std::nullptr_t) {}
  Json(bool b) : v_(b) {}
  Json(int i) : v_(static_cast<int64_t>(i)) {}
  Json(long i) : v_(static_cast<int64_t>(i)) {}
  Json(long long i) : v_(static_cast<int64_t>(i)) {}
  Json(double d) : v_(d) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(JsonObject o) : v_(std::move(o)) {}
  static Json object() { return Json(JsonObject{}); }
  static Json array() { return Json(Array{}); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_int() const { return type() == Type::Int; }
  bool is_number() const { return type() == Type::Int || type() == Type::Double; }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  // Readers that never throw: the fallback when the value is of another type.
  bool as_bool(bool fallback = false) const;
  int64_t as_int(int64_t fallback = 0) const;  // a double is truncated, when it fits
  double as_double(double fallback = 0) const;
  const std::string& as_string() const;  // empty when not a string
  const Array& as_array() const;         // empty when not an array
  const JsonObject& as_object() const;   // empty when not an object
  JsonObject* object_ptr() { return std::get_if<JsonObject>(&v_); }
  Array* array_ptr() { return std::get_if<Array>(&v_); }

  // Member of an object, or null when this is no object or has no such member.
  const Json* find(std::string_view key) const;
  // Makes this an object when it is not one, then sets the member.
  Json& set(std::string key, Json value);

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Array, JsonObject> v_;
};

struct JsonMember {
  std::string key;
  Json value;
};

struct JsonParseResult {
  Json value;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// [Limit: nesting <= max_depth] Deeper text is refused before it can exhaust the stack. A
// duplicated key keeps the place of its first appearance and the value of its last.
JsonParseResult parse_json(std::string_view text, int max_depth = 256);

// Compact text in which every character outside the printable range 32-126 is written as \u and
// four lower-case hexadecimal digits of its UTF-16 code unit, so the text is plain ASCII. Strings
// are read as UTF-8; a byte that is not valid UTF-8 is written as U+FFFD. Members keep their order.
std::string to_ascii_json(const Json& value);

}  // namespace gy::net
