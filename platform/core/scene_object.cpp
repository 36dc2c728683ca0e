/*
 * Runs a tree of objects that each hold a local pose, an active flag and components. Setters write
 * the local or own value, then push its effect down the subtree: world poses are marked stale and
 * derived again on the next read, while the effective active flag is updated at once. Changes of
 * parent or active state finish their own bookkeeping before the scene is notified, so its
 * callbacks meet a consistent tree. Messages go to components directly or down the tree under a
 * stamp, and cloning builds the whole tree first and fills in component fields afterwards.
 */
#include "platform/core/scene_object.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <unordered_map>
#include <variant>

#include "platform/core/scene.h"

namespace gy {

namespace {
// Shared by all broadcasts that start outside a scene. It is incremented before use, so the first
// stamp is 1 and an object whose stamp is still 0 is not mistaken for one already visited.
uint64_t detached_broadcast_stamp = 0;
}

SceneObject::SceneObject(std::string n) : name(std::move(n)) {}
SceneObject::~SceneObject() = default;

// Changes the scene pointers alone; no component is registered or told here. set_parent calls
// create_components itself once the pose is final.
void SceneObject::set_scene_recursive(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->set_scene_recursive(s);
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  if (new_parent && (new_parent == this || new_parent->is_descendant_of(this))) return;  // no cycles
  // Copied by value, because the reference that world_pose returns is to the cache, which will be
  // derived anew under the new parent.
  const Pose world = world_pose();
  const bool was_active = active_in_hierarchy();

  // Holds an owner through the move: erasing the entry from the old parent's list could otherwise
  // drop the last one and destroy this object midway.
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
  // Reached when the object was in no list, such as a fresh clone. It must already be owned by a
  // shared_ptr, or shared_from_this throws.
  if (!self) self = shared_from_this();

  parent_ = new_parent;
  // The new parent's world pose may be stale, and a valid pose below a stale one would break the
  // rule that lets invalidate_world stop early.
  invalidate_world();
  refresh_active(parent_active());
  // With no new parent the object stays in its current scene as a root; otherwise it takes the
  // parent's scene, which may be null.
  Scene* target_scene = new_parent ? new_parent->scene_ : scene_;
  if (new_parent)
    new_parent->children_.push_back(self);
  else if (target_scene)
    target_scene->add_root(self);
  // Has to be worked out before set_scene_recursive overwrites scene_, since the notifications
  // below depend on it.
  const bool scene_changed = target_scene != scene_;
  if (scene_changed) set_scene_recursive(target_scene);

  if (keep_world) {
    if (parent_) {
      const Quat pr = parent_->rotation();
      // Undoes what world_pose will apply. With a parent scale of 2 and a world scale of 3, the
      // local scale becomes 1.5, and 2 * 1.5 gives 3 again.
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
  // Also runs when keep_world is false, so pose_version_ rises with every completed change of
  // parent. It comes before the scene calls so that they read the final pose.
  touch_pose();
  // On entering another scene the components are created before the parent change is announced,
  // and no separate active change is sent. An object that ends up in no scene announces nothing.
  if (scene_ && scene_changed) {
    scene_->create_components(this);
    scene_->notify_parent_changed(this);
  } else if (scene_) {
    scene_->notify_parent_changed(this);
    if (was_active != active_in_hierarchy()) scene_->notify_active_changed(this, was_active);
  }
}

// Walks one name per step without backtracking: if two children are called "a" and only the second
// has a "b", "a/b" gives nullptr. An empty path gives this object.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // Skips leading, trailing and doubled slashes, so "/a//b/" finds the same object as "a/b".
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

// Starts at the parent, so an object does not count as its own descendant; set_parent tests for
// that case separately.
bool SceneObject::is_descendant_of(const SceneObject* ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

// A root gives 0, the same as a first child, so the result alone does not tell them apart.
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
  // The index counts in the list without this object. Moving A to 1 in [A, B, C] leaves [B, C]
  // first and then gives [B, A, C]; an index of 9 is clamped to 2 and puts A last.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, self);
}

// Relies on each child's flag already matching its parent's flag combined with its own active_, so
// an unchanged result here means nothing below can change either.
void SceneObject::refresh_active(bool parent_on) {
  const bool now = parent_on && active_;
  if (now == active_in_hierarchy_) return;  // the subtree already agrees with this object
  active_in_hierarchy_ = now;
  for (auto& c : children_) c->refresh_active(now);
}

// Below an inactive parent this changes the object's own flag but not its effective one, so the
// scene is not notified. The subtree is refreshed first, so the callback sees the new state.
void SceneObject::set_active(bool on) {
  if (active_ == on) return;
  const bool was = active_in_hierarchy();
  active_ = on;
  refresh_active(parent_active());
  if (scene_ && was != active_in_hierarchy()) scene_->notify_active_changed(this, was);
}

void SceneObject::touch_pose() {
  ++pose_version_;
  invalidate_world();
}

// An object that is already stale has only stale descendants, because deriving a world pose makes
// every ancestor valid first. Stopping there makes repeated moves between reads cheap.
void SceneObject::invalidate_world() {
  if (!world_valid_) return;
  world_valid_ = false;
  for (auto& c : children_) c->invalidate_world();
}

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

Vec3 SceneObject::position() const { return world_pose().position; }

Quat SceneObject::rotation() const { return world_pose().rotation; }

Vec3 SceneObject::lossy_scale() const { return world_pose().scale; }

// Derived once and kept until this object or one above it changes: the renderer and the physics
// ask for thousands of world poses a frame, and most of them stand still.
const Pose& SceneObject::world_pose() const {
  if (world_valid_) return world_;
  if (!parent_) {
    world_ = local_;
  } else {
    // Recurses up to the nearest valid ancestor and validates downwards from it, which keeps valid
    // poses below valid parents only.
    const Pose& p = parent_->world_pose();
    world_.position = p.transform_point(local_.position);
    world_.rotation = glm::normalize(p.rotation * local_.rotation);
    // Scales multiply per axis, without regard to rotation, so the skew from an uneven parent
    // scale over a rotated child is not represented.
    world_.scale = p.scale * local_.scale;
  }
  world_valid_ = true;
  return world_;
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

// Two separate updates, so pose_version_ rises by two. Compare versions for being different, not
// for a step of one.
void SceneObject::set_pose(Vec3 p, Quat q) {
  set_position(p);
  set_rotation(q);
}

void SceneObject::rotate_around(Vec3 point, Vec3 axis, float degrees) {
  const Quat r = angle_axis(degrees, axis);
  // Both arguments are computed from the old pose before set_pose changes anything. The offset
  // from the point is turned, then added back to the point.
  set_pose(point + r * (position() - point), r * rotation());
}

Component* SceneObject::add_component(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  // The component is registered once it is owned and knows its object. Outside a scene, or while
  // inactive, it is merely stored.
  if (scene_ && active_in_hierarchy()) scene_->register_component(raw);
  return raw;
}

Component* SceneObject::get(std::string_view type_name) const {
  for (auto& c : components_)
    if (!c->dead_ && type_name == c->type_name()) return c.get();
  return nullptr;
}

// Outside a scene the component is destroyed at once, so the caller's pointer dangles on return;
// within one, the scene is asked to remove it.
void SceneObject::remove_component(Component* c) {
  if (scene_)
    scene_->schedule_component_removal(c);
  else
    std::erase_if(components_, [&](auto& p) { return p.get() == c; });
}

void SceneObject::send(MessageId name, const Arg& arg) {
  if (destroyed_ || !active_in_hierarchy()) return;
  // The count is fixed at the start, so components added by a handler do not get this message. The
  // second bound covers a list that shrinks, and indexing survives a reallocation. Deactivating
  // the object midway does not stop the remaining components.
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
  // Tests the object's own flag, as the walk has already passed its parents; send checks the
  // effective one. The stamp is set before any handler runs, so an object moved elsewhere in the
  // tree during the broadcast is not served twice.
  if (broadcast_stamp_ == stamp || destroyed_ || !active_) return;
  broadcast_stamp_ = stamp;
  if (!scene_) {
    // Outside a scene a handler may drop the last owner of an object: hold on to what is visited.
    auto keep = shared_from_this();
    send(name, arg);
    // Copied after the handlers have run, so children they added are included, and later changes
    // to children_ do not disturb the loop.
    std::vector<std::shared_ptr<SceneObject>> listed = children_;
    for (auto& c : listed) c->broadcast_impl(name, arg, stamp);
    return;
  }
  // In a scene nothing is freed before the end of the frame, so plain pointers are safe; the
  // children as they are now, after this object's handlers have run, go on the scene's stack.
  send(name, arg);
  if (children_.empty()) return;
  std::vector<SceneObject*>& stack = scene_->broadcast_stack_;
  const size_t begin = stack.size();
  for (auto& c : children_) stack.push_back(c.get());
  const size_t end = stack.size();
  // Nested calls push above end and shrink back to it. From a size of 3, two children occupy 3 and
  // 4, grandchildren start at 5, and the last resize returns to 3. Indices are used because a push
  // may move the storage.
  for (size_t i = begin; i < end; ++i) stack[i]->broadcast_impl(name, arg, stamp);
  stack.resize(begin);
}

void SceneObject::send_upwards(MessageId name, const Arg& arg) {
  for (SceneObject* o = this; o; o = o->parent_) o->send(name, arg);
}

namespace {

using FieldValue = std::variant<bool, int, float, std::string, Vec2, Vec3, Color, ObjRef, std::vector<int>,
                                std::vector<float>, std::vector<std::string>, std::vector<ObjRef>,
                                std::vector<Color>, std::vector<Vec3>>;

// Takes every declared field's value, in declaration order.
class FieldRecorder : public FieldVisitor {
 public:
  // Values are copies, so moving them out later leaves the original component alone. Names are
  // kept as bare pointers and must outlive the recorder.
  std::vector<std::pair<const char*, FieldValue>> values;
  void field(const char* n, bool& v) override { values.emplace_back(n, v); }
  void field(const char* n, int& v) override { values.emplace_back(n, v); }
  void field(const char* n, float& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::string& v) override { values.emplace_back(n, v); }
  void field(const char* n, Vec2& v) override { values.emplace_back(n, v); }
  void field(const char* n, Vec3& v) override { values.emplace_back(n, v); }
  void field(const char* n, Color& v) override { values.emplace_back(n, v); }
  void field(const char* n, ObjRef& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::vector<int>& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::vector<float>& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::vector<std::string>& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::vector<ObjRef>& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::vector<Color>& v) override { values.emplace_back(n, v); }
  void field(const char* n, std::vector<Vec3>& v) override { values.emplace_back(n, v); }
};

}  // namespace

// Originals to copies, filled while the tree is copied and used once it is whole.
struct SceneObject::CloneMap {
  // Both containers hold plain pointers into the two trees, so the map is usable only while both
  // are alive.
  std::unordered_map<const SceneObject*, SceneObject*> objects;
  std::vector<std::pair<Component*, Component*>> components;

  ObjRef remap(const ObjRef& r) const {
    auto it = objects.find(r.get());
    // Anything not copied, including a destroyed child that was skipped, is not in the map, and
    // the reference stays as it was.
    return it == objects.end() ? r : ObjRef(it->second);
  }
};

namespace {

// Gives each declared field of the copy the original's value, matched by name.
class FieldAssigner : public FieldVisitor {
 public:
  FieldAssigner(std::vector<std::pair<const char*, FieldValue>>& values,
                const std::function<ObjRef(const ObjRef&)>& remap)
      : values_(values), remap_(remap) {}

  void field(const char* n, bool& v) override { take(n, v); }
  void field(const char* n, int& v) override { take(n, v); }
  void field(const char* n, float& v) override { take(n, v); }
  void field(const char* n, std::string& v) override { take(n, v); }
  void field(const char* n, Vec2& v) override { take(n, v); }
  void field(const char* n, Vec3& v) override { take(n, v); }
  void field(const char* n, Color& v) override { take(n, v); }
  void field(const char* n, ObjRef& v) override {
    // Remapped only if a value was taken; otherwise the copy keeps the default it was built with.
    if (take(n, v)) v = remap_(v);
  }
  void field(const char* n, std::vector<int>& v) override { take(n, v); }
  void field(const char* n, std::vector<float>& v) override { take(n, v); }
  void field(const char* n, std::vector<std::string>& v) override { take(n, v); }
  void field(const char* n, std::vector<ObjRef>& v) override {
    if (take(n, v))
      for (auto& r : v) r = remap_(r);
  }
  void field(const char* n, std::vector<Color>& v) override { take(n, v); }
  void field(const char* n, std::vector<Vec3>& v) override { take(n, v); }

 private:
  // Fields come in the same order on both sides; the name check keeps a class whose list
  // depends on its own values right.
  template <class T>
  bool take(const char* n, T& v) {
    auto matches = [&](size_t i) { return std::strcmp(values_[i].first, n) == 0 && std::holds_alternative<T>(values_[i].second); };
    size_t i = next_;
    if (i >= values_.size() || !matches(i)) {
      for (i = 0; i < values_.size() && !matches(i); ++i) {
      }
      if (i == values_.size()) return false;
    }
    v = std::move(std::get<T>(values_[i].second));
    next_ = i + 1;
    return true;
  }
  std::vector<std::pair<const char*, FieldValue>>& values_;
  // Held by reference, so the function passed in must be a std::function that outlives the
  // assigner; a lambda passed directly would be converted to a temporary.
  const std::function<ObjRef(const ObjRef&)>& remap_;
  size_t next_ = 0;
};

}  // namespace

std::shared_ptr<SceneObject> SceneObject::clone_tree(CloneMap& map) const {
  auto copy = std::make_shared<SceneObject>(name);
  map.objects.emplace(this, copy.get());
  copy->tag = tag;
  copy->layer = layer;
  copy->in_record = in_record;
  copy->active_ = active_;
  // The copy has no parent yet, so its own flag decides. An active child of an inactive root
  // starts as true and is set to false by refresh_active when it is attached below.
  copy->active_in_hierarchy_ = active_;
  copy->local_ = local_;
  for (auto& c : components_) {
    if (c->dead_) continue;
    auto fresh = c->make_fresh();
    // A class that derives from a component without naming itself in ComponentOf would be
    // copied as its base.
    if (typeid(*fresh) != typeid(*c))
      throw std::logic_error(std::string("component ") + c->type_name() + " cannot be copied: its class must derive from ComponentOf<itself, base>");
    fresh->object_ = copy.get();
    // The address stays the same when the unique_ptr is moved into the list on the next line.
    map.components.emplace_back(c.get(), fresh.get());
    copy->components_.push_back(std::move(fresh));
  }
  for (auto& ch : children_) {
    if (ch->destroyed_) continue;
    auto cc = ch->clone_tree(map);
    cc->parent_ = copy.get();
    cc->refresh_active(copy->active_in_hierarchy_);
    copy->children_.push_back(std::move(cc));
  }
  return copy;
}

std::shared_ptr<SceneObject> SceneObject::clone() const {
  CloneMap map;
  auto copy = clone_tree(map);
  // Fields go over once the whole tree exists, so that a reference to any part of it finds its copy.
  const std::function<ObjRef(const ObjRef&)> remap = [&](const ObjRef& r) { return map.remap(r); };
  // Each original is recorded and replayed into its copy in turn, and share_assets runs last, when
  // the copy already has its fields and enabled flag.
  for (auto& [from, to] : map.components) {
    FieldRecorder rec;
    from->fields(rec);
    FieldAssigner assign(rec.values, remap);
    to->fields(assign);
    to->enabled = from->enabled;
    from->share_assets(*to);
  }
  return copy;
}

// The root is listed even if it is inactive, and a skipped child takes its whole subtree with it.
// Positions hold for the tree as it is now: toggling or reordering a child shifts those after it.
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

// For a root with children A (not in the record, with one child) and B, scene_index puts B at 3
// while this puts it at 1. The root's own in_record is not tested.
std::vector<SceneObject*> record_index(SceneObject& root) {
  std::vector<SceneObject*> out;
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    out.push_back(o);
    for (auto& c : o->children())
      if (c->active_self() && !c->destroyed() && c->in_record) self(self, c.get());
  };
  walk(walk, &root);
  return out;
}

}  // namespace gy
