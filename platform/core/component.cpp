#include "platform/core/component.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace gy {

Component::Component(const Component& other) : enabled(other.enabled), handlers_(other.handlers_) {}

Component::~Component() = default;

Scene& Component::scene() const {
  if (!object_ || !object_->scene()) throw std::logic_error("component is not in a scene");
  return *object_->scene();
}

bool Component::is_active_and_enabled() const {
  return enabled && !dead_ && object_ && object_->active_in_hierarchy();
}

void Component::add_handler(MessageId name, std::function<void(Component*, const Arg&)> fn) {
  for (auto& e : handlers_)
    if (e.id == name.value()) {
      e.fn = std::move(fn);
      return;
    }
  handlers_.push_back({name.value(), std::move(fn)});
}

bool Component::receive(MessageId name, const Arg& arg) {
  for (auto& e : handlers_)
    if (e.id == name.value()) {
      e.fn(this, arg);
      return true;
    }
  return false;
}

bool Component::handles(MessageId name) const {
  return std::any_of(handlers_.begin(), handlers_.end(), [&](const Entry& e) { return e.id == name.value(); });
}

void Component::start_routine(Routine r) {
  if (!object_ || !object_->scene() || object_->destroyed()) return;  // dropped: nobody will resume it
  object_->scene()->start_routine(object_, std::move(r));
}

void Component::stop_all_routines() {
  if (object_ && object_->scene()) object_->scene()->stop_routines(object_);
}

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry r;
  return r;
}

void ComponentRegistry::add(const std::string& name, Factory f) {
  for (auto& [n, existing] : factories_)
    if (n == name) {
      existing = std::move(f);
      return;
    }
  factories_.emplace_back(name, std::move(f));
}

std::unique_ptr<Component> ComponentRegistry::make(const std::string& name) const {
  for (auto& [n, f] : factories_)
    if (n == name) return f();
  return nullptr;
}

bool ComponentRegistry::has(const std::string& name) const {
  return std::any_of(factories_.begin(), factories_.end(), [&](auto& p) { return p.first == name; });
}

}  // namespace gy
