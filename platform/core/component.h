#pragma once
// Components carry all behaviour. A component is created on an object, configured from the
// content, told "on creation" once its whole object tree is built, then ticked by the scene.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/message.h"
#include "platform/core/routine.h"

namespace gy {

class SceneObject;
class Scene;
struct Contact;

class Component;

// The message handlers of one component class, built once per class: sorted by id, each entry
// a plain function that casts back to the class and calls its method.
class HandlerTable {
 public:
  // Any handler method, stored as its bytes (every member function pointer of a class without
  // virtual bases fits); the entry's invoke knows its real type.
  struct Method {
    alignas(void*) unsigned char bytes[2 * sizeof(void*)];
    template <class M>
    static Method of(M m) {
      static_assert(sizeof(M) <= sizeof(Method::bytes) && std::is_trivially_copyable_v<M>);
      Method out{};
      std::memcpy(out.bytes, &m, sizeof m);
      return out;
    }
    template <class M>
    M as() const {
      M m;
      std::memcpy(&m, bytes, sizeof m);
      return m;
    }
  };
  using Invoke = void (*)(Component*, Method, const Arg&);
  struct Entry {
    uint64_t id;
    Invoke invoke;
    Method method;
  };
  // Adds or replaces the handler of `name`; records the name's spelling.
  void add(std::string_view name, Invoke invoke, Method method);
  void add(MessageId name, Invoke invoke, Method method);
  void merge(const HandlerTable& base);
  const Entry* find(MessageId name) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Every spelling some built class table answers (for the wiring test).
std::vector<std::string> handled_message_names();

// Which per-frame hooks a class overrides; the scene visits a component only for those.
enum TickKind : uint8_t { kTickNone = 0, kTickUpdate = 1, kTickFixed = 2, kTickLate = 4 };

class Component {
 public:
  Component() = default;
  // Components are never copied: a copy of a template is built fresh (see SceneObject::clone).
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  SceneObject* object() const { return object_; }
  SceneObject& obj() const { return *object_; }
  Scene& scene() const;

  // The type's name as the content names it ("menu_image", "orbit_camera").
  virtual const char* type_name() const = 0;
  // A new component of the same class, as its default constructor makes it.
  virtual std::unique_ptr<Component> make_fresh() const = 0;
  // Declares the configured fields, in the class's own order.
  virtual void fields(FieldVisitor&) {}
  // Assets a copy draws or plays with by reference (meshes, materials set in code): they are
  // configuration the field kinds cannot spell. Never working state.
  virtual void share_assets(Component& /*copy*/) const {}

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

  // Delivers `name` to this component if it has a handler; returns whether it had one.
  bool receive(MessageId name, const Arg& arg);
  bool handles(MessageId name) const;
  // The handlers of this component's class (null for a class without any).
  const HandlerTable* handler_table() const { return table_; }
  uint8_t ticks() const { return ticks_; }
  // Whether the class answers any trigger or collision callback (the physics reports touches
  // only where someone hears them). A class not made with ComponentOf is assumed to.
  bool hears_touches() const { return hears_touches_; }

  // Runs a timed routine owned by this component's object: it runs at once up to its first wait
  // and is ended when the object is removed.
  void start_routine(Routine r);
  void stop_all_routines();

  // Engine bookkeeping.
  bool created_ = false;
  bool started_ = false;
  bool dead_ = false;

 protected:
  const HandlerTable* table_ = nullptr;
  uint8_t ticks_ = kTickNone;
  bool hears_touches_ = true;

 private:
  friend class SceneObject;
  SceneObject* object_ = nullptr;
};

namespace component_detail {
// How a handler's parameter is read from the message argument.
template <class P>
decltype(auto) arg_as(const Arg& a) {
  using V = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<V, Arg>) return (a);
  else if constexpr (std::is_same_v<V, bool>) return a.as_bool();
  else if constexpr (std::is_same_v<V, int>) return a.as_int();
  else if constexpr (std::is_same_v<V, float>) return a.as_float();
  else if constexpr (std::is_same_v<V, std::string>) return a.as_string();
  else if constexpr (std::is_same_v<V, Vec2>) return a.as_vec2();
  else if constexpr (std::is_same_v<V, Vec3>) return a.as_vec3();
  else if constexpr (std::is_same_v<V, SceneObject*>) return a.as_object();
  else static_assert(sizeof(V) == 0, "a handler takes nothing, an Arg, bool, int, float, string, Vec2, Vec3 or SceneObject*");
}
template <class T, class P>
void invoke(Component* c, HandlerTable::Method m, const Arg& a) {
  (static_cast<T*>(c)->*m.template as<void (T::*)(P)>())(arg_as<P>(a));
}
template <class T>
void invoke0(Component* c, HandlerTable::Method m, const Arg&) {
  (static_cast<T*>(c)->*m.template as<void (T::*)()>())();
}
template <class D, class Hook>
constexpr bool overrides(Hook) {
  return !std::is_same_v<Hook, void (Component::*)(float)>;
}
}  // namespace component_detail

// What a class's static handlers() fills in: h.on("go", &rull::go);
template <class T>
class Handlers {
 public:
  explicit Handlers(HandlerTable& t) : t_(t) {}
  template <class C, class P>
    requires std::is_base_of_v<C, T>
  void on(std::string_view name, void (C::*method)(P)) {
    void (T::*m)(P) = method;
    t_.add(name, &component_detail::invoke<T, P>, HandlerTable::Method::of(m));
  }
  template <class C>
    requires std::is_base_of_v<C, T>
  void on(std::string_view name, void (C::*method)()) {
    void (T::*m)() = method;
    t_.add(name, &component_detail::invoke0<T>, HandlerTable::Method::of(m));
  }
  template <class M>
  void on(const MessageName& name, M method) {
    on(name.name, method);
  }
  // Takes over the handlers of a component base class first (its own come after and win).
  template <class Base>
    requires std::is_base_of_v<Base, T>
  void inherit() {
    if (const HandlerTable* b = Base::class_table()) t_.merge(*b);
  }

 private:
  HandlerTable& t_;
};

// Gives a component its class table, its tick kinds and make_fresh():
//   struct rull : ComponentOf<rull> { static void handlers(Handlers<rull>& h) { ... } };
// A class with a component base of its own: struct BoxCollider : ComponentOf<BoxCollider, Collider>.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  ComponentOf() {
    this->table_ = class_table();
    this->ticks_ = class_ticks();
    this->hears_touches_ = class_hears_touches();
  }
  std::unique_ptr<Component> make_fresh() const override { return std::make_unique<Derived>(); }

  // Null for a class without handlers.
  static const HandlerTable* class_table() {
    static const HandlerTable* table = [] () -> const HandlerTable* {
      if constexpr (requires(Handlers<Derived>& h) { Derived::handlers(h); }) {
        static HandlerTable t;
        Handlers<Derived> h(t);
        Derived::handlers(h);
        return &t;
      } else {
        return nullptr;
      }
    }();
    return table;
  }
  static constexpr bool class_hears_touches() {
    using Trigger = void (Component::*)(SceneObject*);
    using Collision = void (Component::*)(const Contact&);
    return !std::is_same_v<decltype(&Derived::on_trigger_enter), Trigger> ||
           !std::is_same_v<decltype(&Derived::on_trigger_stay), Trigger> ||
           !std::is_same_v<decltype(&Derived::on_trigger_exit), Trigger> ||
           !std::is_same_v<decltype(&Derived::on_collision_enter), Collision> ||
           !std::is_same_v<decltype(&Derived::on_collision_stay), Collision> ||
           !std::is_same_v<decltype(&Derived::on_collision_exit), Collision>;
  }
  static constexpr uint8_t class_ticks() {
    using component_detail::overrides;
    return (overrides<Derived>(&Derived::update) ? kTickUpdate : 0) |
           (overrides<Derived>(&Derived::fixed_update) ? kTickFixed : 0) |
           (overrides<Derived>(&Derived::late_update) ? kTickLate : 0);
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
