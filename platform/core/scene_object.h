#pragma once
// A node of the scene graph: name, tag, layer, active flag, parent and children, a local pose,
// and components. Objects are owned by their parent (or by the scene as roots, or by the template
// registry); everyone else holds an ObjRef.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/message.h"

namespace gy {

class Scene;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  explicit SceneObject(std::string name = "object");
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  std::string name;
  std::string tag;
  int layer = 0;  // physics layer; 0 is the default ray layer
  // False for a part a block shows only for effect (a muzzle flash, a rocket waiting on its rail):
  // machine files and the indices they store skip it, so such a part added to a block later leaves
  // the files saved before it readable.
  bool in_record = true;

  Scene* scene() const { return scene_; }
  bool destroyed() const { return destroyed_; }
  bool removal_pending() const { return removal_pending_; }

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  const std::vector<std::shared_ptr<SceneObject>>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  SceneObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // Re-parents this object (nullptr: a root of its scene). With keep_world the world pose stays.
  void set_parent(SceneObject* new_parent, bool keep_world = true);
  // The child found by a path of names, "a/b/c" (inactive ones too); nullptr if any step is missing.
  SceneObject* find(std::string_view path) const;
  // The top-most ancestor (the object itself when it has no parent).
  SceneObject* top() const;
  bool is_descendant_of(const SceneObject* ancestor) const;
  int sibling_index() const;
  void set_sibling_index(int index);

  // Active flag.
  bool active_self() const { return active_; }
  // Kept up to date by set_active and every change of parent, so asking costs nothing.
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool on);

  // Pose. Local values are relative to the parent; world values are derived.
  Vec3 local_position() const { return local_.position; }
  Quat local_rotation() const { return local_.rotation; }
  Vec3 local_scale() const { return local_.scale; }
  void set_local_position(Vec3 p);
  void set_local_rotation(Quat q);
  void set_local_scale(Vec3 s);
  void set_local_euler(Vec3 degrees) { set_local_rotation(euler(degrees)); }
  Vec3 local_euler() const { return euler_angles(local_.rotation); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossy_scale() const;
  const Pose& world_pose() const;
  Mat4 world_matrix() const;
  void set_position(Vec3 p);
  void set_rotation(Quat q);
  void set_pose(Vec3 p, Quat q);
  Vec3 euler_angles_world() const { return euler_angles(rotation()); }
  void set_euler(Vec3 degrees) { set_rotation(euler(degrees)); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 transform_point(Vec3 local_point) const { return world_pose().transform_point(local_point); }
  Vec3 inverse_transform_point(Vec3 world_point) const { return world_pose().inverse_transform_point(world_point); }
  Vec3 transform_direction(Vec3 d) const { return rotation() * d; }
  Vec3 inverse_transform_direction(Vec3 d) const { return glm::inverse(rotation()) * d; }
  void translate(Vec3 world_delta) { set_position(position() + world_delta); }
  void rotate_around(Vec3 point, Vec3 axis, float degrees);
  // Bumped whenever this object's local pose changes (not its parent's).
  uint64_t pose_version() const { return pose_version_; }
  // A slot where a system keeps a value it folds down the tree during one pass of its own (the
  // physics' pose chain stamps), so a deep machine's shared ancestors are folded once a pass and
  // not once for every collider below them. `pass` names the pass that wrote it and `from` where
  // the fold began; a value of another pass or fold is never taken for a fresh one.
  struct PassMemo {
    uint64_t pass = 0;
    const void* from = nullptr;
    uint64_t value = 0;
  };
  PassMemo& pass_memo() const { return pass_memo_; }

  // Components.
  template <class T, class... Args>
  T* add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    add_component(std::move(c));
    return raw;
  }
  Component* add_component(std::unique_ptr<Component> c);
  template <class T>
  T* get() const {
    for (auto& c : components_)
      if (!c->dead_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* get_in_children() const;  // this object first, then depth first; active ones only
  template <class T>
  T* get_in_parent() const;  // this object first, then its ancestors
  template <class T>
  std::vector<T*> get_all_in_children(bool include_inactive = false) const;
  Component* get(std::string_view type_name) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Removes one component at the end of the frame.
  void remove_component(Component* c);

  // Named messages: to every component of this object that has a handler.
  void send(MessageId name, const Arg& arg = {});
  // To this object, then depth first to each child as listed when its parent has been served;
  // every object at most once per broadcast.
  void broadcast(MessageId name, const Arg& arg = {});
  // To this object and then each ancestor.
  void send_upwards(MessageId name, const Arg& arg = {});

  // A copy of this tree that belongs to no scene yet: every component is built fresh and given
  // the configured fields of its original, with references into the tree pointing at the copy's
  // own objects (references outside it are kept). Working state starts from the defaults.
  std::shared_ptr<SceneObject> clone() const;

 private:
  friend class Scene;
  void set_scene_recursive(Scene* s);
  void broadcast_impl(MessageId name, const Arg& arg, uint64_t stamp);
  void touch_pose();
  void invalidate_world();
  void refresh_active(bool parent_active);
  bool parent_active() const { return !parent_ || parent_->active_in_hierarchy_; }
  struct CloneMap;
  std::shared_ptr<SceneObject> clone_tree(CloneMap& map) const;

  Scene* scene_ = nullptr;
  SceneObject* parent_ = nullptr;
  std::vector<std::shared_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Pose local_;
  // The world pose as last derived; valid ones only below valid parents, so a change stops
  // invalidating at the first descendant that is already out of date.
  mutable Pose world_;
  mutable bool world_valid_ = false;
  uint64_t pose_version_ = 0;
  mutable PassMemo pass_memo_;
  uint64_t broadcast_stamp_ = 0;
  bool active_ = true;
  bool active_in_hierarchy_ = true;
  bool destroyed_ = false;
  bool removal_pending_ = false;
};

// The scene index: the root and its active descendants, depth first in pre-order, root first.
std::vector<SceneObject*> scene_index(SceneObject& root);
// The machine file's index: the scene index without the parts that are not in the record (and
// everything below them). Machine files, their parent indices and button bindings count by it.
std::vector<SceneObject*> record_index(SceneObject& root);

template <class T>
T* SceneObject::get_in_children() const {
  if (auto* t = get<T>()) return t;
  for (auto& c : children_)
    if (c->active_self())
      if (auto* t = c->get_in_children<T>()) return t;
  return nullptr;
}

template <class T>
T* SceneObject::get_in_parent() const {
  for (const SceneObject* o = this; o; o = o->parent())
    if (auto* t = o->get<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_all_in_children(bool include_inactive) const {
  std::vector<T*> out;
  auto walk = [&](auto&& self, const SceneObject* o) -> void {
    for (auto& c : o->components_)
      if (!c->dead_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : o->children_)
      if (include_inactive || ch->active_self()) self(self, ch.get());
  };
  walk(walk, this);
  return out;
}

}  // namespace gy
