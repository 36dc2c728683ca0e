#pragma once
// Configured fields: a component declares each field it takes from the scene once, by name, and the
// content loader (or any other visitor) reads or writes it. A field the data leaves out keeps the
// default from the class.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"

namespace gy {

class SceneObject;

// A reference to a scene object or an object template that goes empty once the object is removed.
class ObjRef {
 public:
  ObjRef() = default;
  ObjRef(SceneObject* o);  // NOLINT
  SceneObject* get() const;
  SceneObject* operator->() const { return get(); }
  SceneObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjRef& o) const { return get() == o.get(); }
  bool operator==(const SceneObject* o) const { return get() == o; }

 private:
  std::weak_ptr<SceneObject> ptr_;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void field(const char* name, bool& v) = 0;
  virtual void field(const char* name, int& v) = 0;
  virtual void field(const char* name, float& v) = 0;
  virtual void field(const char* name, std::string& v) = 0;
  virtual void field(const char* name, Vec2& v) = 0;
  virtual void field(const char* name, Vec3& v) = 0;
  virtual void field(const char* name, Color& v) = 0;
  virtual void field(const char* name, ObjRef& v) = 0;
  virtual void field(const char* name, std::vector<int>& v) = 0;
  virtual void field(const char* name, std::vector<float>& v) = 0;
  virtual void field(const char* name, std::vector<std::string>& v) = 0;
  virtual void field(const char* name, std::vector<ObjRef>& v) = 0;
  virtual void field(const char* name, std::vector<Color>& v) = 0;
  virtual void field(const char* name, std::vector<Vec3>& v) = 0;

  template <class E>
    requires std::is_enum_v<E>
  void field(const char* name, E& e) {
    int v = static_cast<int>(e);
    field(name, v);
    e = static_cast<E>(v);
  }
  template <class T>
  void operator()(const char* name, T& v) {
    field(name, v);
  }
};

// A visitor that ignores every field; a base for visitors that care about a few kinds.
class NullFieldVisitor : public FieldVisitor {
 public:
  void field(const char*, bool&) override {}
  void field(const char*, int&) override {}
  void field(const char*, float&) override {}
  void field(const char*, std::string&) override {}
  void field(const char*, Vec2&) override {}
  void field(const char*, Vec3&) override {}
  void field(const char*, Color&) override {}
  void field(const char*, ObjRef&) override {}
  void field(const char*, std::vector<int>&) override {}
  void field(const char*, std::vector<float>&) override {}
  void field(const char*, std::vector<std::string>&) override {}
  void field(const char*, std::vector<ObjRef>&) override {}
  void field(const char*, std::vector<Color>&) override {}
  void field(const char*, std::vector<Vec3>&) override {}
};

}  // namespace gy
