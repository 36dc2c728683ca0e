#pragma once
// Named messages: a call by name with at most one small argument, delivered at once to every
// component of an object that has a handler of that name. A missing receiver is never an error.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/math.h"

namespace gy {

class SceneObject;
class Component;

// A message's id is a 64-bit hash of its spelling, computed at compile time for a constant, so a
// send compares integers and takes no lock. Spellings are recorded when a class table names them;
// two spellings with one hash are refused there.
class MessageId {
 public:
  constexpr MessageId() = default;
  constexpr MessageId(std::string_view name) : id_(hash(name)) {}  // NOLINT: call sites pass "go"
  constexpr MessageId(const char* name) : MessageId(std::string_view(name)) {}
  MessageId(const std::string& name) : MessageId(std::string_view(name)) {}
  constexpr uint64_t value() const { return id_; }
  // The spelling, when some class table or record() has seen it; else "#" and the hash in hex.
  std::string name() const;
  constexpr bool operator==(const MessageId&) const = default;

  // Remembers the spelling behind the id; throws std::logic_error when another spelling already
  // has the same hash.
  static MessageId record(std::string_view name);

 private:
  static constexpr uint64_t hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    return h;
  }
  uint64_t id_ = 0;
};

// A message name written once, with what it means beside the spelling the content uses:
//   inline constexpr MessageName Go{"go", "drive forward; the flag says pressed or released"};
struct MessageName {
  std::string_view name;
  std::string_view meaning;
  constexpr operator MessageId() const { return MessageId(name); }  // NOLINT: used as an id
};

struct Arg;
using ArgList = std::vector<Arg>;

// The argument of a named message. Objects and components travel as raw pointers: a message is
// delivered at once, inside the sender's call, so they are alive for its whole delivery.
struct Arg {
  using Value = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, SceneObject*,
                             Component*, std::shared_ptr<ArgList>>;
  Value value;

  Arg() = default;
  Arg(bool b) : value(b) {}
  Arg(int i) : value(i) {}
  Arg(float f) : value(f) {}
  Arg(double d) : value(static_cast<float>(d)) {}
  Arg(const char* s) : value(std::string(s)) {}
  Arg(std::string s) : value(std::move(s)) {}
  Arg(Vec2 v) : value(v) {}
  Arg(Vec3 v) : value(v) {}
  Arg(SceneObject* o) : value(o) {}
  Arg(Component* c) : value(c) {}
  Arg(ArgList list) : value(std::make_shared<ArgList>(std::move(list))) {}

  bool empty() const { return std::holds_alternative<std::monostate>(value); }
  // Conversions are lenient the way a scripting bridge is: a number reads as a bool, an int as a
  // float and back; anything else yields the type's default.
  bool as_bool() const;
  int as_int() const;
  float as_float() const;
  std::string as_string() const;
  Vec2 as_vec2() const;
  Vec3 as_vec3() const;
  SceneObject* as_object() const;
  Component* as_component() const;
  template <class T>
  T* as() const {
    return dynamic_cast<T*>(as_component());
  }
  const ArgList& as_list() const;
};

}  // namespace gy
