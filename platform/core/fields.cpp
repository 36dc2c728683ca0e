/*
 * Holds scene objects weakly, so a lookup gives null once the object is destroyed or freed.
 */
#include "platform/core/fields.h"

#include "platform/core/scene_object.h"

namespace gy {

ObjRef::ObjRef(SceneObject* o) {
  if (o) ptr_ = o->shared_from_this();
}

SceneObject* ObjRef::get() const {
  auto p = ptr_.lock();
  if (!p || p->destroyed()) return nullptr;
  return p.get();
}

}  // namespace gy
