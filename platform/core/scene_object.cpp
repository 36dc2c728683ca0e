#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/scene.h"

namespace gy {

namespace {
uint64_t detached_broadcast_stamp = 0;
}

SceneObject::SceneObject(std::string n) : name(std::move(n)) {}
SceneObject::~SceneObject() = default;

void SceneObject::set_scene_recursive(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->set_scene_recursive(s);
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  if (new_parent && (new_parent == this || new_parent->is_descendant_of(this))) return;  // no cycles
  const Pose world = world_pose();
  const bool was_active = active_in_hierarchy();

  std::shared_ptr<SceneObject> self;
  if (parent_) {
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
    if (it != sib.end()) {
      self = *it;
      sib.erase(it);
    }
  } else if (scene_) {
    self = scene_->take_root(this);
  }
  if (!self) self = shared_from_this();

  parent_ = new_parent;
  Scene* target_scene = new_parent ? new_parent->scene_ : scene_;
  if (new_parent)
    new_parent->children_.push_back(self);
  else if (target_scene)
    target_scene->add_root(self);
  const bool scene_changed = target_scene != scene_;
  if (scene_changed) set_scene_recursive(target_scene);

  if (keep_world) {
    if (parent_) {
      const Quat pr = parent_->rotation();
      local_.position = parent_->inverse_transform_point(world.position);
      local_.rotation = glm::normalize(glm::inverse(pr) * world.rotation);
      const Vec3 ps = parent_->lossy_scale();
      local_.scale = world.scale / ps;
    } else {
      local_.position = world.position;
      local_.rotation = world.rotation;
      local_.scale = world.scale;
    }
  }
  touch_pose();
  if (scene_ && scene_changed) {
    scene_->create_components(this);
    scene_->notify_parent_changed(this);
  } else if (scene_) {
    scene_->notify_parent_changed(this);
    if (was_active != active_in_hierarchy()) scene_->notify_active_changed(this, was_active);
  }
}

SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const SceneObject* next = nullptr;
    for (auto& c : cur->children_)
      if (c->name == part && !c->destroyed_) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<SceneObject*>(cur);
}

SceneObject* SceneObject::top() const {
  const SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return const_cast<SceneObject*>(o);
}

bool SceneObject::is_descendant_of(const SceneObject* ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

int SceneObject::sibling_index() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return static_cast<int>(i);
  return 0;
}

void SceneObject::set_sibling_index(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [&](auto& p) { return p.get() == this; });
  if (it == sib.end()) return;
  auto self = *it;
  sib.erase(it);
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, self);
}

bool SceneObject::active_in_hierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::set_active(bool on) {
  if (active_ == on) return;
  const bool was = active_in_hierarchy();
  active_ = on;
  if (scene_ && was != active_in_hierarchy()) scene_->notify_active_changed(this, was);
}

void SceneObject::touch_pose() { ++pose_version_; }

void SceneObject::set_local_position(Vec3 p) {
  local_.position = p;
  touch_pose();
}
void SceneObject::set_local_rotation(Quat q) {
  local_.rotation = glm::normalize(q);
  touch_pose();
}
void SceneObject::set_local_scale(Vec3 s) {
  local_.scale = s;
  touch_pose();
}

Vec3 SceneObject::position() const { return parent_ ? parent_->transform_point(local_.position) : local_.position; }

Quat SceneObject::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * local_.rotation) : local_.rotation;
}

Vec3 SceneObject::lossy_scale() const { return parent_ ? parent_->lossy_scale() * local_.scale : local_.scale; }

Pose SceneObject::world_pose() const {
  if (!parent_) return local_;
  const Pose p = parent_->world_pose();
  Pose w;
  w.position = p.transform_point(local_.position);
  w.rotation = glm::normalize(p.rotation * local_.rotation);
  w.scale = p.scale * local_.scale;
  return w;
}

Mat4 SceneObject::world_matrix() const { return world_pose().matrix(); }

void SceneObject::set_position(Vec3 p) {
  local_.position = parent_ ? parent_->inverse_transform_point(p) : p;
  touch_pose();
}

void SceneObject::set_rotation(Quat q) {
  local_.rotation = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
  touch_pose();
}

void SceneObject::set_pose(Vec3 p, Quat q) {
  set_position(p);
  set_rotation(q);
}

void SceneObject::rotate_around(Vec3 point, Vec3 axis, float degrees) {
  const Quat r = angle_axis(degrees, axis);
  set_pose(point + r * (position() - point), r * rotation());
}

Component* SceneObject::add_component(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  if (scene_ && active_in_hierarchy()) scene_->register_component(raw);
  return raw;
}

Component* SceneObject::get(std::string_view type_name) const {
  for (auto& c : components_)
    if (!c->dead_ && type_name == c->type_name()) return c.get();
  return nullptr;
}

void SceneObject::remove_component(Component* c) {
  if (scene_)
    scene_->schedule_component_removal(c);
  else
    std::erase_if(components_, [&](auto& p) { return p.get() == c; });
}

void SceneObject::send(MessageId name, const Arg& arg) {
  if (destroyed_ || !active_in_hierarchy()) return;
  const size_t n = components_.size();
  for (size_t i = 0; i < n && i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->dead_) c->receive(name, arg);
  }
}

void SceneObject::broadcast(MessageId name, const Arg& arg) {
  const uint64_t stamp = scene_ ? scene_->next_broadcast_stamp() : ++detached_broadcast_stamp;
  broadcast_impl(name, arg, stamp);
}

void SceneObject::broadcast_impl(MessageId name, const Arg& arg, uint64_t stamp) {
  if (broadcast_stamp_ == stamp || destroyed_ || !active_) return;
  broadcast_stamp_ = stamp;
  auto keep = shared_from_this();
  send(name, arg);
  // The children as they are now, after this object's handlers have run.
  if (children_.empty()) return;
  std::vector<std::shared_ptr<SceneObject>> listed = children_;
  for (auto& c : listed) c->broadcast_impl(name, arg, stamp);
}

void SceneObject::send_upwards(MessageId name, const Arg& arg) {
  for (SceneObject* o = this; o; o = o->parent_) o->send(name, arg);
}

std::shared_ptr<SceneObject> SceneObject::clone() const {
  auto copy = std::make_shared<SceneObject>(name);
  copy->tag = tag;
  copy->layer = layer;
  copy->active_ = active_;
  copy->local_ = local_;
  for (auto& c : components_) {
    if (c->dead_) continue;
    auto cc = c->clone();
    cc->object_ = copy.get();
    copy->components_.push_back(std::move(cc));
  }
  for (auto& ch : children_) {
    if (ch->destroyed_) continue;
    auto cc = ch->clone();
    cc->parent_ = copy.get();
    copy->children_.push_back(std::move(cc));
  }
  return copy;
}

std::vector<SceneObject*> scene_index(SceneObject& root) {
  std::vector<SceneObject*> out;
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    out.push_back(o);
    for (auto& c : o->children())
      if (c->active_self() && !c->destroyed()) self(self, c.get());
  };
  walk(walk, &root);
  return out;
}

}  // namespace gy
