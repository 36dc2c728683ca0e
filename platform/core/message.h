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

// Message names are interned once, so delivery compares integers.
class MessageId {
 public:
  MessageId() = default;
  MessageId(std::string_view name);  // NOLINT: implicit on purpose, call sites pass "go"
  MessageId(const char* name) : MessageId(std::string_view(name)) {}
  MessageId(const std::string& name) : MessageId(std::string_view(name)) {}
  uint32_t value() const { return id_; }
  const std::string& name() const;
  bool operator==(const MessageId&) const = default;

 private:
  uint32_t id_ = 0;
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
