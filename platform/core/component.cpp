/*
 * Delivers messages to components through per-class handler tables, links components to their
 * scene by way of the owning object, and makes components by registered name. A table stays sorted
 * by message id, which its lookups rely on. receive() finds the entry and lets its invoke function
 * call the method.
 */
#include "platform/core/component.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace gy {

namespace {
// One set of names shared by all tables, hence the lock.
struct HandledNames {
  std::mutex mu;
  std::set<std::string> names;
};
HandledNames& handled_names() {
  static HandledNames h;
  return h;
}
}  // namespace

void HandlerTable::add(std::string_view name, Invoke invoke, Method method) {
  add(MessageId::record(name), invoke, method);
  HandledNames& h = handled_names();
  std::lock_guard lock(h.mu);
  h.names.emplace(name);
}

// Inserts at the sorted position, and a repeated id overwrites: adding 5, 2, 5 leaves 2 and the
// later 5.
void HandlerTable::add(MessageId name, Invoke invoke, Method method) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name.value(),
                             [](const Entry& e, uint64_t id) { return e.id < id; });
  if (it != entries_.end() && it->id == name.value())
    *it = {name.value(), invoke, method};
  else
    entries_.insert(it, {name.value(), invoke, method});
}

// Unlike add(), an id already present is kept, so a class's own handler beats the inherited one in
// whichever order they arrive.
void HandlerTable::merge(const HandlerTable& base) {
  for (const Entry& e : base.entries_) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), e.id, [](const Entry& x, uint64_t id) { return x.id < id; });
    if (it == entries_.end() || it->id != e.id) entries_.insert(it, e);
  }
}

const HandlerTable::Entry* HandlerTable::find(MessageId name) const {
  const uint64_t id = name.value();
  // Small tables are scanned in full and larger ones searched by halves; the result is the same.
  if (entries_.size() <= 8) {
    for (const Entry& e : entries_)
      if (e.id == id) return &e;
    return nullptr;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, uint64_t v) { return e.id < v; });
  return it != entries_.end() && it->id == id ? &*it : nullptr;
}

std::vector<std::string> handled_message_names() {
  HandledNames& h = handled_names();
  std::lock_guard lock(h.mu);
  return {h.names.begin(), h.names.end()};
}

Component::~Component() = default;

Scene& Component::scene() const {
  if (!object_ || !object_->scene()) throw std::logic_error("component is not in a scene");
  return *object_->scene();
}

bool Component::is_active_and_enabled() const {
  return enabled && !dead_ && object_ && object_->active_in_hierarchy();
}

// Neither enabled nor dead_ is checked here, so a disabled component still receives.
bool Component::receive(MessageId name, const Arg& arg) {
  const HandlerTable::Entry* e = table_ ? table_->find(name) : nullptr;
  if (!e) return false;
  e->invoke(this, e->method, arg);
  return true;
}

bool Component::handles(MessageId name) const {
  return table_ && table_->find(name);
}

void Component::start_routine(Routine r) {
  if (!object_ || !object_->scene() || object_->destroyed()) return;  // dropped: nobody will resume it
  object_->scene()->start_routine(object_, std::move(r));
}

// Routines are registered by object, so this also stops those started by other components on the
// same object.
void Component::stop_all_routines() {
  if (object_ && object_->scene()) object_->scene()->stop_routines(object_);
}

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry r;
  return r;
}

// A name registered again replaces the earlier factory.
void ComponentRegistry::add(const std::string& name, Factory f) {
  for (auto& [n, existing] : factories_)
    if (n == name) {
      existing = std::move(f);
      return;
    }
  factories_.emplace_back(name, std::move(f));
}

// An unknown name gives null, which the content loader turns into an error.
std::unique_ptr<Component> ComponentRegistry::make(const std::string& name) const {
  for (auto& [n, f] : factories_)
    if (n == name) return f();
  return nullptr;
}

bool ComponentRegistry::has(const std::string& name) const {
  return std::any_of(factories_.begin(), factories_.end(), [&](auto& p) { return p.first == name; });
}

}  // namespace gy
