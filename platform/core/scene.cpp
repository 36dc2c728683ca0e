/*
 * Carries objects and their components from creation through start, ticks and removal, and resumes
 * their routines, in one fixed order per frame. Objects enter through adopt(), and
 * register_component() puts each new component into the raw-pointer lists that run_starts() and
 * run_updates() walk. Removal is deferred: remove() and schedule_component_removal() only queue,
 * and flush_removals() does the work once frame() has finished its ticks and rendering. Those
 * lists do not own what they point to, so dead components must leave them before their objects are
 * freed.
 */
#include "platform/core/scene.h"

#include <algorithm>

namespace gy {

Scene::Scene() = default;

// Clearing here lets the on_destroy hooks run while the scene's members still exist. Systems still
// registered are called too, so they must outlive the scene or be taken out first.
Scene::~Scene() { clear(); }

// Routines end first, so none is left suspended over objects that are going away. Templates,
// systems and the clock are kept.
void Scene::clear() {
  for (auto& st : routines_) {
    st->cancelled = true;
    if (st->top) st->top.destroy();
    st->top = nullptr;
  }
  routines_.clear();
  for (auto& r : roots_) pending_removal_.push_back(r);
  flush_removals();
  roots_.clear();
  live_.clear();
  starting_.clear();
  for (auto& list : ticking_) list.clear();
  timed_removals_.clear();
}

SceneObject* Scene::create(std::string name, SceneObject* parent) {
  auto o = std::make_shared<SceneObject>(std::move(name));
  return adopt(std::move(o), parent);
}

// The parent link and active state are set before create_components(), which skips inactive
// objects, and the scene is set before any creation hook can run.
SceneObject* Scene::adopt(std::shared_ptr<SceneObject> tree, SceneObject* parent) {
  SceneObject* raw = tree.get();
  raw->parent_ = parent;
  raw->refresh_active(raw->parent_active());
  if (parent)
    parent->children_.push_back(std::move(tree));
  else
    roots_.push_back(std::move(tree));
  raw->set_scene_recursive(this);
  raw->touch_pose();
  create_components(raw);
  if (parent) notify_parent_changed(raw);
  return raw;
}

// The world pose is turned into one local to the parent, since adopt() keeps local poses: a parent
// turned 90 degrees about y and a wanted 90 about y give a local rotation of zero. The scale stays
// the template's.
SceneObject* Scene::spawn(const SceneObject& templ, Vec3 position, Quat rotation, SceneObject* parent) {
  auto copy = templ.clone();
  if (parent) {
    copy->local_.position = parent->inverse_transform_point(position);
    copy->local_.rotation = glm::normalize(glm::inverse(parent->rotation()) * rotation);
  } else {
    copy->local_.position = position;
    copy->local_.rotation = rotation;
  }
  return adopt(std::move(copy), parent);
}

SceneObject* Scene::spawn(const SceneObject& templ, SceneObject* parent) { return adopt(templ.clone(), parent); }

void Scene::remove(SceneObject* o) {
  if (!o || o->destroyed_ || o->removal_pending_) return;
  // The flag makes a second call in the same frame do nothing; the queue's shared pointer keeps
  // the object alive until the flush.
  o->removal_pending_ = true;
  pending_removal_.push_back(o->shared_from_this());
}

void Scene::remove_after(SceneObject* o, double seconds) {
  // Due in scaled time, so a time scale of 0 holds it back. The reference goes empty if the object
  // is removed earlier, and frame() then just drops the entry.
  if (o) timed_removals_.emplace_back(clock_.time + seconds, ObjRef(o));
}

SceneObject* Scene::find_root(std::string_view name) const {
  for (auto& r : roots_)
    if (r->name == name && !r->destroyed_) return r.get();
  return nullptr;
}

SceneObject* Scene::find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const size_t slash = path.find('/');
  // Without a slash the count is npos and the whole path is the root's name; "/GUI/constructor"
  // looks up root "GUI", then "constructor" below it.
  SceneObject* r = find_root(path.substr(0, slash));
  if (!r || slash == std::string_view::npos) return r;
  return r->find(path.substr(slash + 1));
}

SceneObject* Scene::find_with_tag(std::string_view tag) const {
  SceneObject* found = find_own_with_tag(tag);
  // Asks the linked scene for its own objects only, so two scenes linked to each other cannot
  // recurse forever.
  return found || !linked_ ? found : linked_->find_own_with_tag(tag);
}

SceneObject* Scene::find_own_with_tag(std::string_view tag) const {
  SceneObject* found = nullptr;
  // Depth first, parent before children; an inactive object hides its whole subtree. The lambda
  // receives itself as an argument because it cannot name itself.
  auto walk = [&](auto&& self, SceneObject* o) -> bool {
    if (!o->active_self() || o->destroyed_) return false;
    if (o->tag == tag) {
      found = o;
      return true;
    }
    for (auto& c : o->children_)
      if (self(self, c.get())) return true;
    return false;
  };
  for (auto& r : roots_)
    if (walk(walk, r.get())) break;
  return found;
}

std::vector<SceneObject*> Scene::find_all_with_tag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    if (!o->active_self() || o->destroyed_) return;
    if (o->tag == tag) out.push_back(o);
    for (auto& c : o->children_) self(self, c.get());
  };
  for (auto& r : roots_) walk(walk, r.get());
  return out;
}

void Scene::add_template(std::shared_ptr<SceneObject> templ) { templates_.push_back(std::move(templ)); }

SceneObject* Scene::template_named(std::string_view name) const {
  for (auto& t : templates_)
    if (t->name == name) return t.get();
  return nullptr;
}

// Only stores the pointer: unlike adopt(), it sets no parent or scene and creates no components.
void Scene::add_root(std::shared_ptr<SceneObject> o) { roots_.push_back(std::move(o)); }

std::shared_ptr<SceneObject> Scene::take_root(SceneObject* o) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == o; });
  if (it == roots_.end()) return nullptr;
  // Copied before the erase so that the object survives leaving the list.
  auto p = *it;
  roots_.erase(it);
  return p;
}

void Scene::add_system(SceneSystem* s) {
  if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void Scene::remove_system(SceneSystem* s) { std::erase(systems_, s); }

void Scene::register_component(Component* c) {
  if (c->created_ || c->dead_ || creation_suspended_) return;
  // Set before on_create(), so that a hook leading back here for the same component returns at the
  // check above.
  c->created_ = true;
  live_.push_back(c);
  starting_.push_back(c);
  // Bit k of ticks() selects list k: a value of 5 joins lists 0 and 2. It is read once, here, so a
  // later change does not move the component.
  for (int k = 0; k < 3; ++k)
    if (c->ticks() & (1 << k)) ticking_[k].push_back(c);
  c->on_create();
  if (!c->dead_ && c->object()->active_in_hierarchy()) c->on_enable();
  for (auto* s : systems_) s->on_component_added(c);
}

void Scene::create_components(SceneObject* o) {
  if (creation_suspended_ || !o->active_in_hierarchy() || o->destroyed_) return;
  // Holds the object in case a hook lets go of its last other owner.
  auto keep = o->shared_from_this();
  // The size is read again on each pass, so components added by a creation hook are reached too.
  for (size_t i = 0; i < o->components_.size(); ++i) register_component(o->components_[i].get());
  // The children as they were listed: one that a creation hook moves elsewhere (debris thrown
  // off to the world root) is still made, and none is skipped for it.
  const auto children = o->children_;
  for (const auto& child : children)
    if (child->active_self() && !child->destroyed_) create_components(child.get());
}

void Scene::notify_parent_changed(SceneObject* o) {
  for (auto* s : systems_) s->on_parent_changed(o);
}

void Scene::notify_active_changed(SceneObject* o, bool was_active) {
  const bool now = o->active_in_hierarchy();
  // The object's state has already changed by now; hooks run only if the effective state in the
  // hierarchy differs from before.
  if (now == was_active || creation_suspended_) return;
  auto walk = [&](auto&& self, SceneObject* x) -> void {
    for (size_t i = 0; i < x->components_.size(); ++i) {
      Component* c = x->components_[i].get();
      if (c->dead_) continue;
      if (now) {
        if (!c->created_)
          register_component(c);  // on_create, then on_enable
        else
          c->on_enable();
      } else if (c->created_) {
        c->on_disable();
      }
    }
    for (size_t i = 0; i < x->children_.size(); ++i) {
      auto ch = x->children_[i];
      // A child that is itself switched off was inactive before and stays so, hence its branch
      // hears nothing.
      if (ch->active_self()) self(self, ch.get());
    }
  };
  walk(walk, o);
  for (auto* s : systems_) s->on_active_changed(o);
}

void Scene::schedule_component_removal(Component* c) {
  if (std::find(pending_component_removal_.begin(), pending_component_removal_.end(), c) ==
      pending_component_removal_.end())
    pending_component_removal_.push_back(c);
}

// ---- routines ----

void Scene::start_routine(SceneObject* owner, Routine r) {
  if (!r.valid()) return;
  // The scene takes over the coroutine frame; from here it is destroyed through st->top.
  auto h = r.release();
  auto st = std::make_shared<RoutineState>();
  st->top = h;
  st->resume_point = h;
  st->owner = owner ? owner->weak_from_this() : std::weak_ptr<SceneObject>();
  st->scene = this;
  // Must precede the first resume: a wait finds the scene and records its due time through this
  // state.
  h.promise().state = st;
  routines_.push_back(st);
  st->resume_point.resume();
}

void Scene::stop_routines(SceneObject* owner) {
  // Only marks them, because the caller may be one of these routines and a running coroutine must
  // not be destroyed.
  for (auto& st : routines_)
    if (st->owner.lock().get() == owner) st->cancelled = true;
}

void Scene::resume_routines(bool end_of_frame) {
  // The count is fixed up front, so routines started during this pass are first considered in the
  // next one.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    auto st = routines_[i];
    if (st->done || st->cancelled) continue;
    auto owner = st->owner.lock();
    if (!owner || owner->destroyed_) {
      st->cancelled = true;
      continue;
    }
    bool due = false;
    switch (st->kind) {
      case WaitKind::EndOfFrame: due = end_of_frame; break;
      case WaitKind::NextFrame: due = !end_of_frame && st->since_frame < clock_.frame; break;
      // A timed wait never resumes in the frame it began, even wait(0). The margin absorbs
      // rounding: a wait due at 1.5 counts as due at 1.4999995.
      case WaitKind::Seconds: due = !end_of_frame && st->since_frame < clock_.frame && clock_.time >= st->wake_time - 1e-6; break;
      case WaitKind::RealSeconds:
        due = !end_of_frame && st->since_frame < clock_.frame && clock_.real_time >= st->wake_time - 1e-6;
        break;
      case WaitKind::None: break;
    }
    if (!due) continue;
    // Cleared before resuming, since the routine writes its next wait here while it runs.
    st->kind = WaitKind::None;
    st->resume_point.resume();
  }
  // Drop what has finished or was ended; no routine is running now.
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& st) {
    if (!st->done && !st->cancelled) return false;
    // Destroying the outermost frame also destroys the awaited Routine objects living in it, and
    // with them the inner frames.
    if (st->top) st->top.destroy();
    st->top = nullptr;
    return true;
  });
}

// ---- the frame ----

void Scene::run_starts() {
  if (starting_.empty()) return;
  // A start may create components; they join the end of the list and start in this pass too.
  std::vector<Component*> waiting;
  for (size_t i = 0; i < starting_.size(); ++i) {
    Component* c = starting_[i];
    if (c->started_ || c->dead_) continue;
    if (!c->enabled || !c->object()->active_in_hierarchy()) {
      // Disabled or inactive components stay listed and are tried again on the next pass.
      waiting.push_back(c);
      continue;
    }
    c->started_ = true;
    c->start();
  }
  starting_ = std::move(waiting);
}

void Scene::run_updates(TickKind kind, void (Component::*hook)(float), float dt) {
  const std::vector<Component*>& list = ticking_[kind == kTickUpdate ? 0 : kind == kTickFixed ? 1 : 2];
  // Components that join the list during the pass are left for the next one.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->dead_ || !c->started_ || !c->enabled || !c->object()->active_in_hierarchy()) continue;
    (c->*hook)(dt);
  }
}

void Scene::run_fixed_step() {
  // While set, delta_time() returns the fixed step instead of the frame's.
  clock_.in_fixed_step = true;
  clock_.fixed_time += clock_.fixed_delta;
  run_starts();
  run_updates(kTickFixed, &Component::fixed_update, clock_.fixed_delta);
  for (auto* s : systems_) s->physics_step(clock_.fixed_delta);
  for (auto* s : systems_) s->after_physics_step();
  clock_.in_fixed_step = false;
}

void Scene::frame(float real_dt) {
  if (real_dt < 0) real_dt = 0;
  clock_.frame++;
  clock_.unscaled_delta = real_dt;
  clock_.real_time += real_dt;
  const float dt = real_dt * clock_.time_scale;
  clock_.delta_time = dt;
  clock_.time += dt;

  run_starts();
  fixed_accumulator_ += dt;
  int steps = 0;
  // At 60 frames a second and a step of 0.02, six frames add 0.1 seconds and run five steps: none
  // in the first, one in each of the others. The 0.9999 lets the sixth run although the sum may
  // round to just under 0.02.
  while (fixed_accumulator_ >= clock_.fixed_delta * 0.9999 && steps < clock_.max_steps_per_frame) {
    run_fixed_step();
    fixed_accumulator_ -= clock_.fixed_delta;
    ++steps;
  }
  // With the defaults, a 0.5 second frame runs 8 steps (0.16 seconds) and drops the remaining
  // 0.34.
  if (fixed_accumulator_ >= clock_.fixed_delta) fixed_accumulator_ = 0;  // too far behind: let it go
  // The tolerance above can leave a tiny negative rest.
  if (fixed_accumulator_ < 0) fixed_accumulator_ = 0;

  for (auto* s : systems_) s->begin_frame(real_dt);
  if (on_frame_start) on_frame_start();
  run_starts();
  run_updates(kTickUpdate, &Component::update, dt);
  resume_routines(false);
  run_updates(kTickLate, &Component::late_update, dt);
  for (auto* s : systems_) s->before_render();
  for (auto* s : systems_) s->render();
  resume_routines(true);
  for (auto* s : systems_) s->end_frame();

  // The index advances only past entries that are kept, as an erase moves the next one into its
  // place. This runs before the flush so that due objects go in this same frame.
  for (size_t i = 0; i < timed_removals_.size();) {
    if (timed_removals_[i].first <= clock_.time) {
      if (SceneObject* o = timed_removals_[i].second.get()) remove(o);
      timed_removals_.erase(timed_removals_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  flush_removals();
}

void Scene::run_frames(int count, float dt) {
  for (int i = 0; i < count; ++i) frame(dt);
}

void Scene::destroy_tree(SceneObject* o) {
  // An object can be reached twice, queued itself and again through its parent; its hooks run
  // once.
  if (o->destroyed_) return;
  for (auto* s : systems_) s->on_object_removing(o);
  for (auto& c : o->components_) {
    if (c->dead_) continue;
    // Components never created get no hooks, only the dead mark.
    if (c->created_) {
      if (o->active_in_hierarchy()) c->on_disable();
      c->on_destroy();
    }
    c->dead_ = true;
    live_dirty_ = true;
  }
  o->destroyed_ = true;
  for (auto& st : routines_)
    if (st->owner.lock().get() == o) st->cancelled = true;
  for (size_t i = 0; i < o->children_.size(); ++i) destroy_tree(o->children_[i].get());
}

void Scene::flush_removals() {
  // Keeps every affected object alive to the end of the function, because the list clean-up below
  // still reads dead_ through raw pointers.
  std::vector<std::shared_ptr<SceneObject>> dropped;
  // Repeats because destroy hooks may queue further removals; each queue is moved out first, so
  // such additions do not disturb the loop over it.
  while (!pending_removal_.empty() || !pending_component_removal_.empty()) {
    auto objs = std::move(pending_removal_);
    pending_removal_.clear();
    for (auto& o : objs) {
      destroy_tree(o.get());
      dropped.push_back(o);
    }
    auto comps = std::move(pending_component_removal_);
    pending_component_removal_.clear();
    for (Component* c : comps) {
      // Already handled when its object was destroyed above.
      if (c->dead_) continue;
      for (auto* s : systems_) s->on_component_removing(c);
      if (c->created_) {
        if (c->object()->active_in_hierarchy()) c->on_disable();
        c->on_destroy();
      }
      c->dead_ = true;
      live_dirty_ = true;
      // The object lives on, but is listed so that its dead component is erased at the end.
      dropped.push_back(c->object()->shared_from_this());
    }
  }
  if (live_dirty_) {
    auto dead = [](Component* c) { return c->dead_; };
    std::erase_if(live_, dead);
    std::erase_if(starting_, dead);
    for (auto& list : ticking_) std::erase_if(list, dead);
    live_dirty_ = false;
  }
  // Routines of removed objects end now, before their objects go.
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& st) {
    auto owner = st->owner.lock();
    if (!st->cancelled && !st->done && owner && !owner->destroyed_) return false;
    if (st->top) st->top.destroy();
    st->top = nullptr;
    return true;
  });
  // Detach removed objects and free them; dead components of living objects go too.
  for (auto& o : dropped) {
    if (o->destroyed_) {
      // The parent may be in the same batch, but dropped still holds it, so the raw pointer is
      // valid here.
      if (o->parent_) {
        auto& sib = o->parent_->children_;
        std::erase_if(sib, [&](auto& p) { return p.get() == o.get(); });
        o->parent_ = nullptr;
      } else {
        std::erase_if(roots_, [&](auto& p) { return p.get() == o.get(); });
      }
    } else {
      std::erase_if(o->components_, [](auto& c) { return c->dead_; });
    }
  }
}

}  // namespace gy
