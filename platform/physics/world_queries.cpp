// Ray casts, sphere casts and overlap tests, on Bullet's own ray and sweep tests.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace gy {

using physics_detail::bt;
using physics_detail::ColliderRec;
using physics_detail::gv;
using physics_detail::Impl;
using physics_detail::Kind;
using physics_detail::Tag;
using physics_detail::tag_of;

namespace {

// A NaN or infinite coordinate would spoil the slab comparisons in reach and Bullet's own tests,
// so each query checks its vectors here and returns empty-handed before the world is prepared.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether a Bullet object may hold a collider the query wants.
bool object_wanted(const btCollisionObject* o, uint32_t mask, QueryTriggers triggers) {
  const Tag* t = tag_of(o);
  if (!t) return false;
  if (t->kind == Kind::Trigger && triggers == QueryTriggers::Ignore) return false;
  // A body is one Bullet object for many colliders, so its layer union only says that some
  // collider may match. A body with solids on layers 1 and 3 passes a mask of layer 3 alone; the
  // callbacks must still check the layer of the collider really hit.
  const uint32_t layers = t->kind == Kind::Body ? t->body->layers : layer_bit(t->collider->layer);
  return (layers & mask) != 0;
}

// Static and trigger objects name their collider in the tag, while a hit on a body has to be
// traced to one child of its compound from the shape info and the point. The result can be null,
// which callers treat as no hit.
ColliderRec* hit_collider(const Impl& w, const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info,
                          const btVector3& point) {
  const Tag* t = tag_of(o);
  if (!t) return nullptr;
  if (t->kind != Kind::Body) return t->collider;
  const int part = info ? info->m_shapePart : -1;
  const int index = info ? info->m_triangleIndex : -1;
  return w.child_at(*t->body, part, index, point);
}

// Bullet reports a compound's child with part -1 and the child's number in m_triangleIndex, and a
// mesh triangle with part 0 or more. Testing the part keeps a child number from passing as a
// triangle: part -1 with index 4 gives -1, part 0 with index 4 gives 4.
int triangle_of(const btCollisionWorld::LocalShapeInfo* info) {
  return info && info->m_shapePart >= 0 ? info->m_triangleIndex : -1;
}

void fill_hit(RaycastHit& h, const ColliderRec& c, Vec3 point, Vec3 normal, float distance, int triangle) {
  h.point = point;
  // A zero normal is passed on as it is, since normalizing it would divide by zero and hand NaN to
  // the game.
  h.normal = glm::length(normal) > 0 ? glm::normalize(normal) : normal;
  h.distance = distance;
  h.collider = c.comp;
  h.rigidbody = c.owner ? c.owner->comp : nullptr;
  h.triangle_index = triangle;
}

// How far a ray may usefully go: up to the far side of everything in the world.
float reach(const Impl& w, Vec3 origin, Vec3 dir, float max_distance, float inflate = 0) {
  btVector3 mn, mx;
  w.broadphase->getBroadphaseAabb(mn, mx);
  // A swept sphere touches things its centre passes by, so the box grows by the radius; plain rays
  // leave inflate at 0.
  mn -= btVector3(inflate, inflate, inflate);
  mx += btVector3(inflate, inflate, inflate);
  float t_exit = std::numeric_limits<float>::infinity();
  float t_enter = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces never crosses them, and dividing by its direction would
    // blow up. It either runs between them all the way or misses the box.
    if (std::fabs(dir[i]) < 1e-12f) {
      if (origin[i] < mn[i] || origin[i] > mx[i]) return -1;
      continue;
    }
    float t0 = (mn[i] - origin[i]) / dir[i];
    float t1 = (mx[i] - origin[i]) / dir[i];
    if (t0 > t1) std::swap(t0, t1);
    // The ray is inside the box only while it is inside all three slabs: the latest entry and the
    // earliest exit count. Starting t_enter at 0 makes a box wholly behind the origin a miss.
    t_enter = std::max(t_enter, t0);
    t_exit = std::min(t_exit, t1);
  }
  if (t_exit < t_enter) return -1;
  // An infinite max_distance becomes a finite end point here. With a box from x = -10 to 10, an
  // origin at x = -20 and a direction along +x, the exit is at 30 and the reach 31; the extra unit
  // keeps rounding from cutting off a surface on the box's far face.
  return std::min(max_distance, t_exit + 1.0f);
}

// Collects ray hits in one of two ways: the nearest hit alone, or with `all` set the nearest hit
// of each collider. `from` and `to` must be the same points given to rayTest, because hit points
// are rebuilt from the fraction between them.
struct RayCallback : btCollisionWorld::RayResultCallback {
  const Impl& w;
  uint32_t mask;
  QueryTriggers triggers;
  btVector3 from, to;
  bool all = false;
  struct Found {
    ColliderRec* c;
    float fraction;
    btVector3 normal;
    int triangle;
  };
  std::vector<Found> found;

  RayCallback(const Impl& world, uint32_t m, QueryTriggers t, const btVector3& f, const btVector3& e)
      : w(world), mask(m), triggers(t), from(f), to(e) {
    // Makes Bullet use its GJK caster for convex shapes in place of the default sub-simplex one.
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return object_wanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    const btVector3 point = from.lerp(to, r.m_hitFraction);
    ColliderRec* c = hit_collider(w, r.m_collisionObject, r.m_localShapeInfo, point);
    // The filter runs again per collider because needsCollision judged the whole object. A refused
    // hit returns the closest fraction unchanged, so it cannot hide a wanted collider further
    // along the ray.
    if (!c || !(layer_bit(c->layer) & mask) || (c->trigger && triggers == QueryTriggers::Ignore))
      return m_closestHitFraction;
    const btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (all) {
      for (Found& f : found)
        if (f.c == c) {
          // One collider can be hit several times, by different triangles of a mesh for instance,
          // and in no order of distance, so a nearer hit replaces the stored one.
          if (r.m_hitFraction < f.fraction) f = {c, r.m_hitFraction, n, triangle_of(r.m_localShapeInfo)};
          return m_closestHitFraction;
        }
      found.push_back({c, r.m_hitFraction, n, triangle_of(r.m_localShapeInfo)});
      m_collisionObject = r.m_collisionObject;
      // The closest fraction stays untouched in this mode; lowering it would make Bullet skip
      // everything behind the first hit.
      return m_closestHitFraction;
    }
    // Lowering the limit makes Bullet drop later candidates that are further away, so the last hit
    // accepted is the nearest and `found` holds at most one entry.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    found.assign(1, {c, r.m_hitFraction, n, triangle_of(r.m_localShapeInfo)});
    return r.m_hitFraction;
  }
};

// Keeps the nearest hit of a convex sweep, narrowing the search by lowering the closest fraction
// as the ray callback does.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const Impl& w;
  uint32_t mask;
  QueryTriggers triggers;
  ColliderRec* best = nullptr;
  btVector3 point, normal;
  int triangle = -1;

  SweepCallback(const Impl& world, uint32_t m, QueryTriggers t) : w(world), mask(m), triggers(t) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return object_wanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
    // A sweep does not report what it already overlaps where it starts.
    if (r.m_hitFraction <= btScalar(0)) return m_closestHitFraction;
    ColliderRec* c = hit_collider(w, r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitPointLocal);
    if (!c || !(layer_bit(c->layer) & mask) || (c->trigger && triggers == QueryTriggers::Ignore))
      return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    best = c;
    // Despite its name, Bullet gives this point in world space, so it is not transformed, unlike a
    // normal flagged as local.
    point = r.m_hitPointLocal;
    normal = normal_in_world ? r.m_hitNormalLocal
                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = triangle_of(r.m_localShapeInfo);
    return r.m_hitFraction;
  }
};

// A contact may be reported on a triangle or child shape nested in others, so the search climbs
// the wrappers to the first shape that names a collider. It relies on shape user pointers being
// either null or a ColliderRec.
const ColliderRec* collider_of_wrapper(const btCollisionObjectWrapper* wrap) {
  for (; wrap; wrap = wrap->m_parent)
    if (const auto* c = static_cast<const ColliderRec*>(wrap->getCollisionShape()->getUserPointer())) return c;
  return nullptr;
}

// Gathers each collider touching the probe once, however many contact points it yields.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  const btCollisionObject* probe;
  std::vector<const ColliderRec*> found;

  OverlapCallback(uint32_t m, QueryTriggers t, const btCollisionObject* p) : mask(m), triggers(t), probe(p) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return object_wanted(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask, triggers);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Bullet can report points that are close but still apart; those with a gap above 0.0001 do
    // not count as overlap. The value returned from this callback has no effect on the test.
    if (cp.getDistance() > btScalar(1e-4)) return 0;
    // Bullet may put the probe on either side of the pair, so the other side is picked by
    // comparing objects.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == probe ? w1 : w0;
    const ColliderRec* c = nullptr;
    const Tag* t = tag_of(other->getCollisionObject());
    if (t && t->kind != Kind::Body)
      c = t->collider;
    else
      c = collider_of_wrapper(other);
    if (!c || !(layer_bit(c->layer) & mask) || (c->trigger && triggers == QueryTriggers::Ignore)) return 0;
    if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
};

}  // namespace

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, uint32_t layer_mask, RaycastHit* hit,
                           QueryTriggers triggers) {
  Impl& w = *impl_;
  // Written as a negated comparison so that a NaN distance fails too, while infinity passes and is
  // cut down by reach.
  if (!finite(origin) || !finite(direction) || !(max_distance > 0) || glm::length(direction) < 1e-12f) return false;
  // This has to come before reach, which reads the broadphase bounds and would otherwise measure
  // the world as it was before pending changes.
  w.prepare_for_query();
  const Vec3 dir = glm::normalize(direction);
  const float len = reach(w, origin, dir, max_distance);
  if (len <= 0) return false;
  const btVector3 from = bt(origin), to = bt(origin + dir * len);
  RayCallback cb(w, layer_mask, triggers, from, to);
  w.world->rayTest(from, to, cb);
  if (cb.found.empty()) return false;
  if (hit) {
    const auto& f = cb.found.front();
    // The fraction is of the shortened ray, not of max_distance: with a length of 31, a fraction
    // of 0.25 is a distance of 7.75.
    fill_hit(*hit, *f.c, gv(from.lerp(to, f.fraction)), gv(f.normal), f.fraction * len, f.triangle);
  }
  return true;
}

// Reports each collider at most once, at its nearest hit, ordered from near to far; bad input or
// no hit gives an empty list.
std::vector<RaycastHit> PhysicsWorld::raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                                                  uint32_t layer_mask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  Impl& w = *impl_;
  if (!finite(origin) || !finite(direction) || !(max_distance > 0) || glm::length(direction) < 1e-12f) return out;
  w.prepare_for_query();
  const Vec3 dir = glm::normalize(direction);
  const float len = reach(w, origin, dir, max_distance);
  if (len <= 0) return out;
  const btVector3 from = bt(origin), to = bt(origin + dir * len);
  RayCallback cb(w, layer_mask, triggers, from, to);
  cb.all = true;
  w.world->rayTest(from, to, cb);
  std::sort(cb.found.begin(), cb.found.end(), [](const auto& a, const auto& b) {
    // Bullet visits objects in tree order, so equal fractions are settled by collider id to keep
    // the result repeatable.
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.c->id < b.c->id;
  });
  for (const auto& f : cb.found) {
    RaycastHit h;
    fill_hit(h, *f.c, gv(from.lerp(to, f.fraction)), gv(f.normal), f.fraction * len, f.triangle);
    out.push_back(h);
  }
  return out;
}

bool PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance, uint32_t layer_mask,
                               RaycastHit* hit, QueryTriggers triggers) {
  Impl& w = *impl_;
  if (!finite(origin) || !finite(direction) || !(max_distance > 0) || !(radius > 0) ||
      glm::length(direction) < 1e-12f)
    return false;
  w.prepare_for_query();
  const Vec3 dir = glm::normalize(direction);
  // The radius widens the bounds, so a sphere whose centre passes just outside the world's box is
  // still swept.
  const float len = reach(w, origin, dir, max_distance, radius);
  if (len <= 0) return false;
  const float travel = len;
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), bt(origin));
  const btTransform to(btQuaternion::getIdentity(), bt(origin + dir * travel));
  SweepCallback cb(w, layer_mask, triggers);
  w.world->convexSweepTest(&sphere, from, to, cb);
  if (!cb.best) return false;
  // The distance is how far the sphere's centre travelled before contact, not the distance from
  // the origin to the contact point.
  if (hit) fill_hit(*hit, *cb.best, gv(cb.point), gv(cb.normal), cb.m_closestHitFraction * travel, cb.triangle);
  return true;
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(Vec3 center, float radius, uint32_t layer_mask,
                                                   QueryTriggers triggers) {
  std::vector<Collider*> out;
  Impl& w = *impl_;
  // A radius of 0 is accepted and works as a point test through the small minimum below; negative,
  // NaN and infinite radii give an empty list.
  if (!finite(center) || !(radius >= 0) || !std::isfinite(radius)) return out;
  w.prepare_for_query();
  btSphereShape sphere(std::max(radius, 1e-4f));
  // The probe is never added to the world: contactTest only needs its shape and transform, so both
  // can live on the stack for this call.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  OverlapCallback cb(layer_mask, triggers, &probe);
  w.world->contactTest(&probe, cb);
  // Contacts come in no useful order; sorting by id gives callers the same list for the same
  // scene.
  std::sort(cb.found.begin(), cb.found.end(), [](const ColliderRec* a, const ColliderRec* b) { return a->id < b->id; });
  for (const ColliderRec* c : cb.found) out.push_back(c->comp);
  return out;
}

}  // namespace gy
