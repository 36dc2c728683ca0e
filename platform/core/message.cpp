/*
 * Maps message hashes back to their spellings through one mutex-guarded table shared by the whole
 * process, and reads message arguments out of their variant, giving a default when the held type
 * does not fit. Only recording fills the table, so an id that was never recorded prints as hex.
 */
#include "platform/core/message.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace gy {

namespace {
struct Names {
  std::mutex mu;
  std::unordered_map<uint64_t, std::string> spelling;
};
Names& names() {
  static Names n;
  return n;
}
}  // namespace

MessageId MessageId::record(std::string_view name) {
  const MessageId id(name);
  Names& n = names();
  std::lock_guard lock(n.mu);
  auto [it, added] = n.spelling.try_emplace(id.value(), name);
  // try_emplace leaves an existing entry alone, so recording one spelling twice passes and only a
  // different spelling with the same hash throws.
  if (!added && it->second != name)
    throw std::logic_error("message names \"" + it->second + "\" and \"" + std::string(name) + "\" have the same id");
  return id;
}

std::string MessageId::name() const {
  Names& n = names();
  {
    std::lock_guard lock(n.mu);
    if (auto it = n.spelling.find(id_); it != n.spelling.end()) return it->second;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "#%016llx", static_cast<unsigned long long>(id_));
  return buf;
}

bool Arg::as_bool() const {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<int>(&value)) return *i != 0;
  if (auto* f = std::get_if<float>(&value)) return *f != 0;
  return false;
}
int Arg::as_int() const {
  if (auto* i = std::get_if<int>(&value)) return *i;
  // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (auto* f = std::get_if<float>(&value)) return static_cast<int>(*f);
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}
// A bool is not converted here: true reads as 0, while as_int gives 1.
float Arg::as_float() const {
  if (auto* f = std::get_if<float>(&value)) return *f;
  if (auto* i = std::get_if<int>(&value)) return static_cast<float>(*i);
  return 0;
}
std::string Arg::as_string() const {
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  return {};
}
Vec2 Arg::as_vec2() const {
  if (auto* v = std::get_if<Vec2>(&value)) return *v;
  return Vec2(0);
}
Vec3 Arg::as_vec3() const {
  if (auto* v = std::get_if<Vec3>(&value)) return *v;
  return Vec3(0);
}
SceneObject* Arg::as_object() const {
  if (auto* o = std::get_if<SceneObject*>(&value)) return *o;
  return nullptr;
}
Component* Arg::as_component() const {
  if (auto* c = std::get_if<Component*>(&value)) return *c;
  return nullptr;
}
const ArgList& Arg::as_list() const {
  // Static, so the returned reference outlives the call.
  static const ArgList empty;
  if (auto* l = std::get_if<std::shared_ptr<ArgList>>(&value)) return **l;
  return empty;
}

}  // namespace gy
