// Contacts and trigger overlaps: found after each step from Bullet's manifolds, compared with the
// previous step's, and delivered pair by pair in the order of the colliders' ids.
#include <algorithm>
#include <limits>

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace gy::physics_detail {

// Finds which of a body's colliders a contact point lies on. For a convex child of a compound,
// Bullet reports part -1 and the child's index, which works directly on solids because that list
// is kept in child order. Other points are matched by distance, and the result can be null.
ColliderRec* Impl::child_at(const BodyRec& b, int part, int index, const btVector3& p) const {
  if (part == -1 && index >= 0 && index < static_cast<int>(b.solids.size())) return b.solids[index];
  // A triangle of a concave child does not say which child it came from: take the concave child
  // nearest to the point.
  ColliderRec* best = nullptr;
  btScalar best_d = std::numeric_limits<btScalar>::max();
  const btTransform& bw = b.body->getWorldTransform();
  for (int i = 0; i < static_cast<int>(b.solids.size()); ++i) {
    ColliderRec* s = b.solids[i];
    if (!s || !s->concave) continue;
    btVector3 mn, mx;
    s->shape->getAabb(bw * b.compound->getChildTransform(i), mn, mx);
    const btVector3 q = p;
    btVector3 clamped(std::clamp(q.x(), mn.x(), mx.x()), std::clamp(q.y(), mn.y(), mx.y()), std::clamp(q.z(), mn.z(), mx.z()));
    // Squared distance from the point to the child's world box, zero inside it. A point at x = 3
    // beside a box ending at x = 1 gives 4. On a tie the earlier child stays, because the test is
    // strict.
    const btScalar d = (clamped - q).length2();
    if (d < best_d) {
      best_d = d;
      best = s;
    }
  }
  // A body that uses its one solid directly as its shape gets no child index from Bullet, so its
  // sole collider is the answer.
  if (!best && b.solids.size() == 1) best = b.solids[0];
  return best;
}

ColliderRec* Impl::collider_of_point(const btCollisionObject* o, int part, int index, const btVector3& p) const {
  const Tag* t = tag_of(o);
  if (!t) return nullptr;
  // A static or trigger object stands for one collider, so the tag names it and part and index are
  // not needed.
  if (t->kind != Kind::Body) return t->collider;
  return child_at(*t->body, part, index, p);
}

void Impl::forget_touches(uint32_t id) {
  // No Exit is sent for the dropped pairs. If the two colliders still touch at the next
  // collect_touches(), the pair is missing from the previous set and comes out as Enter.
  std::erase_if(touching, [&](auto& kv) { return kv.second.a == id || kv.second.b == id; });
  std::erase_if(touching_now, [&](auto& kv) { return kv.second.a == id || kv.second.b == id; });
}

void Impl::forget_touches(const std::vector<uint32_t>& sorted_ids) {
  // The ids must be sorted, because the test below is a binary search. One walk over the pairs
  // then serves the whole list.
  if (sorted_ids.empty()) return;
  auto gone = [&](const auto& kv) {
    return std::binary_search(sorted_ids.begin(), sorted_ids.end(), kv.second.a) ||
           std::binary_search(sorted_ids.begin(), sorted_ids.end(), kv.second.b);
  };
  std::erase_if(touching, gone);
  std::erase_if(touching_now, gone);
}

bool Impl::awake(const Touch& t) const {
  for (uint32_t id : {t.a, t.b}) {
    auto it = collider_by_id.find(id);
    if (it == collider_by_id.end()) continue;
    // Scenery has no owner, so it cannot keep a pair awake. A kinematic body has deactivation
    // disabled and does, even while it stands still.
    const BodyRec* b = it->second->owner;
    if (b && b->in_world && b->body->isActive()) return true;
  }
  return false;
}

void Impl::collect_touches() {
  touching_now.clear();
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (!np) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const Tag* t0 = tag_of(o0);
    const Tag* t1 = tag_of(o1);
    if (!t0 || !t1) continue;
    const bool trigger = t0->kind == Kind::Trigger || t1->kind == Kind::Trigger;
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Manifolds also hold points whose surfaces are slightly apart. A gap of 0.005 is within the
      // 0.01 allowed for solid contact but beyond the 0.001 allowed for a trigger.
      if (pt.getDistance() > (trigger ? kTriggerSlop : kContactOffset)) continue;
      ColliderRec* c0 = collider_of_point(o0, pt.m_partId0, pt.m_index0, pt.getPositionWorldOnA());
      ColliderRec* c1 = collider_of_point(o1, pt.m_partId1, pt.m_index1, pt.getPositionWorldOnB());
      if (!c0 || !c1 || c0 == c1) continue;
      // A pair nobody hears is not reported (its bodies still collide).
      if (!hears(*c0) && !hears(*c1)) continue;
      // The key is the same whichever side comes first, so all points between the same two
      // colliders gather in one Touch.
      const uint64_t key = pair_key(c0->id, c1->id);
      auto [it, fresh] = touching_now.try_emplace(key);
      Touch& t = it->second;
      if (fresh) {
        t.a = std::min(c0->id, c1->id);
        t.b = std::max(c0->id, c1->id);
        t.trigger = trigger;
      }
      if (trigger) continue;
      // Bullet's normal points from body 1 to body 0; turn it to point at side a.
      const bool a_is_0 = c0->id == t.a;
      const btVector3 n01 = pt.m_normalWorldOnB;
      // With id 7 on body 0 and id 4 on body 1, side a is 4, so the normal is negated and points
      // to body 1.
      const btVector3 normal = a_is_0 ? n01 : -n01;
      const btVector3 point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
      t.points.push_back({gv(point), gv(normal), pt.getDistance()});
      t.impulse += gv(normal * pt.getAppliedImpulse());
      // The relative velocity is taken once, at the first point, from the velocities the bodies
      // had before the step. After solving, the speed of the impact would already be gone.
      if (t.points.size() == 1) {
        const ColliderRec* ca = a_is_0 ? c0 : c1;
        const ColliderRec* cb = a_is_0 ? c1 : c0;
        t.relative_velocity = velocity_at(cb->owner, point, true) - velocity_at(ca->owner, point, true);
      }
    }
  }
  // Compare with the previous step: pairs only now entered, pairs in both stay, the rest left.
  events.clear();
  // Both maps are sorted by pair key, so one merge walk compares them. With 1-2 and 1-3 before and
  // 1-3 and 2-4 now, it gives Exit for 1-2, Stay for 1-3 and Enter for 2-4.
  auto prev = touching.begin();
  auto now = touching_now.begin();
  while (prev != touching.end() || now != touching_now.end()) {
    if (now == touching_now.end() || (prev != touching.end() && prev->first < now->first)) {
      // The points and forces belong to the previous step, so an Exit carries the pair without
      // them.
      Touch gone = prev->second;
      gone.points.clear();
      gone.impulse = Vec3(0);
      gone.relative_velocity = Vec3(0);
      events.push_back({Phase::Exit, std::move(gone)});
      ++prev;
    } else if (prev == touching.end() || now->first < prev->first) {
      events.push_back({Phase::Enter, now->second});
      ++now;
    } else {
      // Pairs whose bodies all sleep keep touching but stop reporting until something wakes.
      if (awake(now->second)) events.push_back({Phase::Stay, now->second});
      ++prev;
      ++now;
    }
  }
  touching.swap(touching_now);
  touching_now.clear();
}

namespace {

// Delivery to every living component of an object. The list may grow during delivery; only the
// components there at the start are called.
template <class F>
void deliver(SceneObject* o, F&& call) {
  if (!o || o->destroyed()) return;
  // Holds the object until the calls are done, because a callback may drop the last other
  // reference to it.
  auto keep = o->shared_from_this();
  const size_t n = o->components().size();
  for (size_t i = 0; i < n && i < o->components().size(); ++i) {
    Component* c = o->components()[i].get();
    if (c->created_ && !c->dead_) call(*c);
  }
}

}  // namespace

void Impl::dispatch() {
  std::vector<Event> todo;
  // Takes the list away first, so that callbacks which change events do not disturb this loop.
  todo.swap(events);
  Contact contact;
  for (Event& ev : todo) {
    for (int side = 0; side < 2; ++side) {
      // Look the colliders up again for each side: a callback may have removed one.
      auto ia = collider_by_id.find(side == 0 ? ev.touch.a : ev.touch.b);
      auto ib = collider_by_id.find(side == 0 ? ev.touch.b : ev.touch.a);
      // If either collider is gone, the remaining side is not called either, since it would have
      // no partner to be told about.
      if (ia == collider_by_id.end() || ib == collider_by_id.end()) break;
      ColliderRec& self = *ia->second;
      ColliderRec& other = *ib->second;
      SceneObject* self_obj = self.comp->object();
      SceneObject* other_obj = other.comp->object();
      SceneObject* body_obj = self.owner ? self.owner->comp->object() : nullptr;
      // A collider on the body's own object would otherwise have its components called twice.
      if (body_obj == self_obj) body_obj = nullptr;
      if (ev.touch.trigger) {
        auto call = [&](Component& c) {
          switch (ev.phase) {
            case Phase::Enter: c.on_trigger_enter(other_obj); break;
            case Phase::Stay: c.on_trigger_stay(other_obj); break;
            case Phase::Exit: c.on_trigger_exit(other_obj); break;
          }
        };
        deliver(self_obj, call);
        deliver(body_obj, call);
      } else {
        const float sign = side == 0 ? 1.0f : -1.0f;
        contact.other = other_obj;
        contact.other_collider = other.comp;
        contact.other_body = other.owner ? other.owner->comp : nullptr;
        contact.this_collider = self.comp;
        contact.body = self.owner ? self.owner->comp : nullptr;
        // Copied for each side because the normals are turned in place. A normal of (0, 1, 0) for
        // side a becomes (0, -1, 0) for side b, and velocity and impulse flip with it.
        contact.points = ev.touch.points;
        for (ContactPoint& p : contact.points) p.normal *= sign;
        contact.relative_velocity = ev.touch.relative_velocity * sign;
        contact.impulse = ev.touch.impulse * sign;
        auto call = [&](Component& c) {
          switch (ev.phase) {
            case Phase::Enter: c.on_collision_enter(contact); break;
            case Phase::Stay: c.on_collision_stay(contact); break;
            case Phase::Exit: c.on_collision_exit(contact); break;
          }
        };
        deliver(self_obj, call);
        deliver(body_obj, call);
      }
    }
  }
  std::vector<BreakEvent> broke;
  broke.swap(breaks);
  for (BreakEvent& b : broke) {
    SceneObject* o = b.object.get();
    if (!o) continue;
    deliver(o, [&](Component& c) { c.on_joint_break(b.force); });
    // The joint is looked up by id instead of through the stored pointer, so one whose record has
    // gone from the list is simply not found.
    for (auto& j : joints)
      if (j->id == b.joint_id) {
        o->remove_component(j->comp);
        break;
      }
  }
}

}  // namespace gy::physics_detail
