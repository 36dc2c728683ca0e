#include "weapons/answering.h"

#include "platform/core/scene_object.h"
#include "platform/physics/joint.h"

namespace gy {

bool on_machine(const SceneObject& o, const SceneObject& machine) {
  // Moving parts hang on their machine by joints; a chain of them is short.
  const SceneObject* t = o.top();
  for (int hop = 0; hop < 16 && t; ++hop) {
    if (t == &machine) return true;
    const Joint* j = t->get<Joint>();
    const SceneObject* next = j && j->connected_body ? j->connected_body->top() : nullptr;
    if (next == t) return false;
    t = next;
  }
  return false;
}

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
