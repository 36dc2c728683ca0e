#pragma once
// The scene: its root objects, the object templates, the clock, the routine scheduler and the
// frame loop. Systems (physics, input, rendering, audio) plug into the loop through SceneSystem.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/scene_object.h"

namespace gy {

class Services;

// A part of the engine that runs at fixed points of every frame and hears about scene changes.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void physics_step(float /*dt*/) {}      // one fixed step, after the components' physics ticks
  virtual void after_physics_step() {}            // trigger and contact callbacks
  virtual void begin_frame(float /*real_dt*/) {}  // input sampling
  virtual void before_render() {}
  virtual void render() {}
  virtual void end_frame() {}
  virtual void on_parent_changed(SceneObject*) {}  // after set_parent
  virtual void on_component_added(Component*) {}   // after on_create
  virtual void on_object_removing(SceneObject*) {}  // just before the object is deleted
  virtual void on_component_removing(Component*) {}  // just before a component is deleted
  virtual void on_active_changed(SceneObject*) {}
};

struct Clock {
  double time = 0;             // scaled seconds since the scene began
  double real_time = 0;        // unscaled seconds
  float delta_time = 0;        // scaled seconds of this frame
  float unscaled_delta = 0;
  float time_scale = 1;
  float fixed_delta = 0.02f;   // physics step
  double fixed_time = 0;
  int max_steps_per_frame = 8; // the physics never spirals: later time is dropped
  long long frame = 0;
  bool in_fixed_step = false;
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Objects.
  SceneObject* create(std::string name, SceneObject* parent = nullptr);
  // Adds a built tree (for instance a clone) to the scene below `parent` (nullptr: as a root),
  // with its local pose kept, and runs on_create for its components.
  SceneObject* adopt(std::shared_ptr<SceneObject> tree, SceneObject* parent = nullptr);
  // A copy of an object template (or of any object) at a world pose.
  SceneObject* spawn(const SceneObject& templ, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  SceneObject* spawn(const SceneObject& templ, SceneObject* parent = nullptr);
  // Removes the object with its children at the end of the frame.
  void remove(SceneObject* o);
  void remove_after(SceneObject* o, double seconds);
  // Removes everything now (for reloading a scene).
  void clear();

  const std::vector<std::shared_ptr<SceneObject>>& roots() const { return roots_; }
  SceneObject* find_root(std::string_view name) const;
  // "GUI/constructor/elements": the first name is a root's name.
  SceneObject* find(std::string_view path) const;
  // The first active object with this tag, in hierarchy order.
  SceneObject* find_with_tag(std::string_view tag) const;
  // A scene of objects that outlive this one (the app's services), and back: a tag lookup that
  // finds nothing here looks in the linked scene too (only there, not further).
  void set_linked(const Scene* other) { linked_ = other; }
  const Scene* linked() const { return linked_; }
  std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
  template <class T>
  T* find_component() const {
    for (auto& r : roots_)
      if (r->active_self())
        if (auto* t = r->get_in_children<T>()) return t;
    return nullptr;
  }

  // Object templates by name (the block catalogue, effects, interface rows...).
  void add_template(std::shared_ptr<SceneObject> templ);
  SceneObject* template_named(std::string_view name) const;
  const std::vector<std::shared_ptr<SceneObject>>& templates() const { return templates_; }

  // Time.
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  double time() const { return clock_.time; }
  float delta_time() const { return clock_.in_fixed_step ? clock_.fixed_delta : clock_.delta_time; }
  float time_scale() const { return clock_.time_scale; }
  void set_time_scale(float s) { clock_.time_scale = s < 0 ? 0 : s; }
  long long frame_count() const { return clock_.frame; }

  // One frame of `real_dt` seconds: physics ticks as time demands, input, frame ticks, routines,
  // late ticks, rendering, end-of-frame routines, then removals.
  void frame(float real_dt);
  // Runs frames of a fixed length (the headless loop).
  void run_frames(int count, float dt = 1.0f / 60.0f);
  // Called once per frame between input and the frame ticks (for test scripts and the like).
  std::function<void()> on_frame_start;

  void add_system(SceneSystem* s);
  void remove_system(SceneSystem* s);
  const std::vector<SceneSystem*>& systems() const { return systems_; }

  // Engine plumbing used by objects and components.
  void register_component(Component* c);
  void start_routine(SceneObject* owner, Routine r);
  void stop_routines(SceneObject* owner);
  void notify_parent_changed(SceneObject* o);
  void notify_active_changed(SceneObject* o, bool was_active);
  void schedule_component_removal(Component* c);
  uint64_t next_broadcast_stamp() { return ++broadcast_stamp_; }
  void add_root(std::shared_ptr<SceneObject> o);
  std::shared_ptr<SceneObject> take_root(SceneObject* o);
  // Creation of everything below `o` that is active and not yet created.
  void create_components(SceneObject* o);

  // While suspended, objects joining the scene or becoming active create nothing (the content
  // loader builds a whole scene first); create_components() catches up afterwards.
  void set_creation_suspended(bool on) { creation_suspended_ = on; }

  // The device services of the game that owns this scene (null in bare tests).
  Services* services() const { return services_; }
  void set_services(Services* s) { services_ = s; }

  // Number of routines alive (tests and diagnostics).
  size_t routine_count() const { return routines_.size(); }

 private:
  friend class SceneObject;
  void run_fixed_step();
  void run_updates(TickKind kind, void (Component::*hook)(float), float dt);
  void run_starts();
  void resume_routines(bool end_of_frame);
  void flush_removals();
  void destroy_tree(SceneObject* o);

  std::vector<std::shared_ptr<SceneObject>> roots_;
  std::vector<std::shared_ptr<SceneObject>> templates_;
  std::vector<Component*> live_;  // created components in creation order
  std::vector<Component*> starting_;  // created and not yet started, in creation order
  std::vector<Component*> ticking_[3];  // those that have a frame, physics or late tick
  std::vector<std::shared_ptr<SceneObject>> pending_removal_;
  std::vector<Component*> pending_component_removal_;
  std::vector<std::pair<double, ObjRef>> timed_removals_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::vector<SceneSystem*> systems_;
  Clock clock_;
  double fixed_accumulator_ = 0;
  uint64_t broadcast_stamp_ = 0;
  std::vector<SceneObject*> broadcast_stack_;  // the children each broadcast still has to visit
  bool live_dirty_ = false;
  bool creation_suspended_ = false;
  Services* services_ = nullptr;
  const Scene* linked_ = nullptr;
  SceneObject* find_own_with_tag(std::string_view tag) const;
};

}  // namespace gy
