#pragma once
// Components carry all behaviour. A component is created on an object, configured from the
// content, told "on creation" once its whole object tree is built, then ticked by the scene.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/message.h"
#include "platform/core/routine.h"

namespace gy {

class SceneObject;
class Scene;
struct Contact;

class Component {
 public:
  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject* object() const { return object_; }
  SceneObject& obj() const { return *object_; }
  Scene& scene() const;

  // The type's name as the content names it ("menu_image", "orbit_camera").
  virtual const char* type_name() const = 0;
  virtual std::unique_ptr<Component> clone() const = 0;
  // Declares the configured fields, in the class's own order.
  virtual void fields(FieldVisitor&) {}

  // Hooks, all optional.
  virtual void on_create() {}           // once, when the object is first active after being built
  virtual void start() {}               // once, just before the first frame tick
  virtual void update(float /*dt*/) {}  // every frame
  virtual void fixed_update(float /*dt*/) {}  // every 0.02 s physics tick, before the step
  virtual void late_update(float /*dt*/) {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  // Physics callbacks, after each physics step. `other` is the object of the other collider.
  virtual void on_trigger_enter(SceneObject* /*other*/) {}
  virtual void on_trigger_stay(SceneObject* /*other*/) {}
  virtual void on_trigger_exit(SceneObject* /*other*/) {}
  virtual void on_collision_enter(const Contact&) {}
  virtual void on_collision_stay(const Contact&) {}
  virtual void on_collision_exit(const Contact&) {}
  virtual void on_joint_break(float /*force*/) {}

  bool enabled = true;
  bool is_active_and_enabled() const;

  // Named messages. Handlers are registered in the constructor and survive copying.
  template <class T>
  void on(MessageId name, void (T::*method)(const Arg&)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)()) {
    add_handler(name, [method](Component* c, const Arg&) { (static_cast<T*>(c)->*method)(); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(bool)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_bool()); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(int)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_int()); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(float)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_float()); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(std::string)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_string()); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(const std::string&)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_string()); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(Vec3)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_vec3()); });
  }
  template <class T>
  void on(MessageId name, void (T::*method)(SceneObject*)) {
    add_handler(name, [method](Component* c, const Arg& a) { (static_cast<T*>(c)->*method)(a.as_object()); });
  }
  // Delivers `name` to this component if it has a handler; returns whether it had one.
  bool receive(MessageId name, const Arg& arg);
  bool handles(MessageId name) const;

  // Runs a timed routine owned by this component's object: it runs at once up to its first wait
  // and is ended when the object is removed.
  void start_routine(Routine r);
  void stop_all_routines();

  // Engine bookkeeping.
  bool created_ = false;
  bool started_ = false;
  bool dead_ = false;

 private:
  friend class SceneObject;
  using Handler = void (*)(Component*, const Arg&);
  struct Entry {
    uint32_t id;
    std::function<void(Component*, const Arg&)> fn;
  };
  void add_handler(MessageId name, std::function<void(Component*, const Arg&)> fn);
  std::vector<Entry> handlers_;
  SceneObject* object_ = nullptr;
};

// Gives a component its clone() and type_name(): struct rull : ComponentOf<rull> { ... };
template <class Derived>
class ComponentOf : public Component {
 public:
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

// The registry of component types by name, for the content loader.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;
  static ComponentRegistry& instance();
  void add(const std::string& name, Factory f);
  std::unique_ptr<Component> make(const std::string& name) const;
  bool has(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, Factory>> factories_;
};

// Each layer registers its types from one function (static registrars would be dropped by the
// linker from static libraries): registry.add<menu_image>();
template <class T>
void register_component(ComponentRegistry& r) {
  r.add(T::kTypeName, [] { return std::make_unique<T>(); });
}

#define GY_COMPONENT_NAME(NAME) \
  static constexpr const char* kTypeName = NAME; \
  const char* type_name() const override { return NAME; }

}  // namespace gy
