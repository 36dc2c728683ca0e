#include "weapons/answering.h"

#include "platform/core/scene_object.h"

namespace gy {

bool answers(const SceneObject& o, MessageId name) {
  for (const auto& c : o.components())
    if (!c->dead_ && c->handles(name)) return true;
  return false;
}

SceneObject* answering_object(SceneObject* touched, MessageId name) {
  for (SceneObject* o = touched; o; o = o->parent())
    if (answers(*o, name)) return o;
  return touched;
}

}  // namespace gy
