#include "platform/core/message.h"

#include <mutex>
#include <unordered_map>

namespace gy {

namespace {
struct Names {
  std::mutex mu;
  std::unordered_map<std::string, uint32_t> ids;
  std::vector<std::string> names{""};
};
Names& names() {
  static Names n;
  return n;
}
}  // namespace

MessageId::MessageId(std::string_view name) {
  Names& n = names();
  std::lock_guard lock(n.mu);
  auto [it, added] = n.ids.try_emplace(std::string(name), static_cast<uint32_t>(n.names.size()));
  if (added) n.names.emplace_back(name);
  id_ = it->second;
}

const std::string& MessageId::name() const {
  Names& n = names();
  std::lock_guard lock(n.mu);
  return n.names[id_];
}

bool Arg::as_bool() const {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<int>(&value)) return *i != 0;
  if (auto* f = std::get_if<float>(&value)) return *f != 0;
  return false;
}
int Arg::as_int() const {
  if (auto* i = std::get_if<int>(&value)) return *i;
  if (auto* f = std::get_if<float>(&value)) return static_cast<int>(*f);
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}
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
  static const ArgList empty;
  if (auto* l = std::get_if<std::shared_ptr<ArgList>>(&value)) return **l;
  return empty;
}

}  // namespace gy
