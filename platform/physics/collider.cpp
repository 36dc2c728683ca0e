/*
 * Answers where a collider stands in the physics world, mostly from the record `rec_` points to.
 * Without a record or built shape, the queries fall back on the scene object or report nothing.
 */
#include "platform/physics/collider.h"

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace gy {

using physics_detail::gv;

void Collider::fields(FieldVisitor& f) {
  f("is_trigger", is_trigger);
  f("center", center);
  f("friction", friction);
  f("bounciness", bounciness);
}

Collider::~Collider() {
  if (physics_detail::ColliderRec* r = rec_.v) r->impl->remove_collider(r);
}

RigidBody* Collider::attached_rigidbody() const {
  // The record's owner wins; the search up the hierarchy serves colliders that have none.
  if (rec_.v && rec_.v->owner) return rec_.v->owner->comp;
  return object() ? object()->get_in_parent<RigidBody>() : nullptr;
}

bool Collider::in_world() const {
  const physics_detail::ColliderRec* r = rec_.v;
  if (!r || !r->shape) return false;
  if (r->object_in_world) return true;
  // As part of a body, it counts only while the body is in the world and it has a child index in
  // the compound.
  return r->owner && r->owner->in_world && r->child >= 0;
}

PhysicsWorld* Collider::world() const { return rec_.v ? &rec_.v->impl->owner : nullptr; }

Bounds Collider::bounds() const {
  const physics_detail::ColliderRec* r = rec_.v;
  if (r && r->shape) {
    btTransform t;
    bool placed = false;
    if (r->object_in_world) {
      t = r->object->getWorldTransform();
      placed = true;
    } else if (r->owner && r->owner->in_world && r->child >= 0) {
      // The child transform is relative to the body, hence body first.
      t = r->owner->body->getWorldTransform() * r->owner->compound->getChildTransform(r->child);
      placed = true;
    }
    if (placed) {
      btVector3 mn, mx;
      r->shape->getAabb(t, mn, mx);
      return {gv(mn), gv(mx)};
    }
  }
  // A box of zero size, at the origin when there is no object.
  const Vec3 p = object() ? object()->position() : Vec3(0);
  return {p, p};
}

}  // namespace gy
