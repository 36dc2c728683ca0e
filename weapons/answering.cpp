#include "weapons/answering.h"

#include <type_traits>

#include "machine/conf_joint_rull.h"
#include "machine/drive_block.h"
#include "machine/for_axis.h"
#include "machine/rul_vis.h"
#include "machine/rull.h"
#include "machine/spring.h"
#include "machine/water_screw.h"
#include "machine/wheel.h"
#include "platform/core/scene.h"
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

namespace {

// Where an answer for a moving part is looked for next: the block whose drive keeps it and, when
// that block answers nothing itself, the block it was placed on (a steering wheel's axle stands
// on the knuckle, the knuckle's block takes the damage).
struct Owner {
  SceneObject* block = nullptr;
  SceneObject* placed_on = nullptr;
};

template <class Drive>
bool drives(SceneObject& block, const SceneObject* part, Owner& out) {
  const Drive* d = block.get<Drive>();
  if (!d || !(d->owheel == part)) return false;
  out.block = &block;
  if constexpr (std::is_base_of_v<DriveBlockState, Drive>) out.placed_on = d->real_parent.get();
  return true;
}

// In play a moving part (a tyre, a mechanism's arm) leaves its block for a body of its own; the
// block's drive keeps it. Found by looking: this runs on a blast, not on every frame.
Owner owner_of(const SceneObject* part) {
  Owner out;
  Scene* s = part->scene();
  if (!s) return out;
  for (const auto& r : s->roots())
    for (SceneObject* o : scene_index(*r)) {
      if (drives<wheel>(*o, part, out) || drives<rull>(*o, part, out) || drives<conf_joint_rull>(*o, part, out) ||
          drives<rul_vis>(*o, part, out) || drives<spring>(*o, part, out) || drives<water_screw>(*o, part, out))
        return out;
      if (const auto* f = o->get<for_axis>(); f && (f->fx_body == part || f->fy_body == part))
        return {o, f->real_parent.get()};
    }
  return out;
}

SceneObject* answering_up(SceneObject* o, MessageId name) {
  for (SceneObject* up = o; up; up = up->parent())
    if (answers(*up, name)) return up;
  return nullptr;
}

}  // namespace

SceneObject* answering_object(SceneObject* touched, MessageId name) {
  SceneObject* o = touched;
  for (int hop = 0; hop < 8 && o; ++hop) {
    if (SceneObject* a = answering_up(o, name)) return a;
    const Owner own = owner_of(o->top());
    if (own.block && answers(*own.block, name)) return own.block;
    o = own.placed_on;
  }
  return touched;
}

}  // namespace gy
