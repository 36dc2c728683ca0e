// Keeping Bullet's objects in step with the scene: which body each collider belongs to, the
// compounds, static colliders, trigger objects and joint constraints.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/physics/world_impl.h"

namespace gy::physics_detail {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr btScalar kHullMargin = 0.01f;
constexpr btScalar kSleepLinear = 0.1f;   // [units/s]
constexpr btScalar kSleepAngular = 0.1f;  // [rad/s]

// Divides axis by axis, giving 0 where the divisor is almost zero, so a flattened scale yields no
// infinities: (2, 3, 4) by (2, 0, 1) is (1, 0, 4).
Vec3 safe_div(Vec3 a, Vec3 b) {
  Vec3 r;
  for (int i = 0; i < 3; ++i) r[i] = std::fabs(b[i]) > 1e-9f ? a[i] / b[i] : 0.0f;
  return r;
}

// Volume of the shape's bounding box, with each side counted as at least 0.01 so that a flat mesh
// still gets a share of its body's mass. A box of 2 by 0 by 2 counts as 0.04.
float aabb_volume(const btCollisionShape& s) {
  btVector3 mn, mx;
  s.getAabb(btTransform::getIdentity(), mn, mx);
  const btVector3 d = (mx - mn).absolute();
  return std::max(d.x(), 0.01f) * std::max(d.y(), 0.01f) * std::max(d.z(), 0.01f);
}

int depth_of(const SceneObject* o) {
  int d = 0;
  for (o = o->parent(); o; o = o->parent()) ++d;
  return d;
}

}  // namespace

// Goes from the object's pose to the pose Bullet keeps, whose origin is the centre of mass. Code
// going the other way multiplies by the inverse of com.
btTransform Impl::body_pose_from_object(const BodyRec& b) const { return object_pose(*b.comp->object()) * b.com; }

btTransform Impl::collider_pose(const ColliderRec& c) const {
  const SceneObject& o = *c.comp->object();
  btTransform t = object_pose(o);
  // The centre is scaled first and then turned with the object. A centre of (1, 0, 0) at scale 2
  // lies two units along the object's own x axis.
  t.setOrigin(t.getOrigin() + t.getBasis() * bt(c.params.center * o.lossy_scale()));
  return t;
}

// ---- the pass before every step and query ----

void Impl::prepare() {
  // Must come first: the loops below read comp of every record, and a dead record's component is
  // gone.
  flush_removed();
  for (auto& c : colliders)
    if (c->comp->enabled != c->enabled_seen) {
      // enabled is a plain field that is polled here, so a toggle has to be turned into a topology
      // change before resolve_topology() runs.
      c->enabled_seen = c->comp->enabled;
      dirty_colliders.push_back(c.get());
      topology_dirty = true;
    }
  if (topology_dirty) resolve_topology();
  poll();
  for (auto& b : bodies)
    if (b->participating && b->mass_stale && !b->comp->is_kinematic) {
      // A body that grew in place while kinematic still has the mass frame from before. Once it
      // turns dynamic, it must take the full rebuild instead of growing again.
      b->dirty = true;
      b->grows_only = false;
    }
  for (auto& b : bodies)
    if (b->participating && b->dirty) rebuild_body(*b);
  for (auto& b : bodies)
    if (b->participating && b->in_world) apply_body_properties(*b, false);
  for (auto& c : colliders) {
    if (!c->participating || c->owner) continue;
    if (!c->object_in_world || c->shape_dirty) {
      place_static(*c);
    } else if (c->object && !c->trigger) {
      // Friction and bounciness can change without placing the collider again. Colliders with an
      // owner were skipped above, because their body deals with them.
      if (c->object->getFriction() != c->comp->friction) c->object->setFriction(c->comp->friction);
      if (c->object->getRestitution() != c->comp->bounciness) c->object->setRestitution(c->comp->bounciness);
    }
  }
  // Only now may the old shapes go: until rebuild_body() has replaced them, compounds still hold
  // raw pointers to them.
  graveyard.clear();
}

void Impl::flush_removed() {
  if (removed_ids.empty()) return;
  // forget_touches() and the lookup below both use binary search.
  std::sort(removed_ids.begin(), removed_ids.end());
  forget_touches(removed_ids);
  auto gone = [&](uint32_t id) { return std::binary_search(removed_ids.begin(), removed_ids.end(), id); };
  // A pair key holds the lower id in its upper 32 bits and the higher id in its lower 32. The pair
  // is dropped if either one was removed.
  if (!ignored.empty()) std::erase_if(ignored, [&](uint64_t k) { return gone(uint32_t(k >> 32)) || gone(uint32_t(k)); });
  for (auto& b : bodies)
    if (b->holds_dead) {
      // The bodies' lists and dirty_colliders hold raw pointers, so they are cleared of dead
      // records before the records themselves are freed below.
      std::erase_if(b->colliders, [](const ColliderRec* c) { return c->dead; });
      b->holds_dead = false;
    }
  std::erase_if(dirty_colliders, [](const ColliderRec* c) { return c->dead; });
  std::erase_if(colliders, [](const auto& c) { return c->dead; });
  removed_ids.clear();
}

void Impl::mark_subtree(SceneObject* o) {
  topology_dirty = true;
  // During a full pass everything is looked at anyway, so no list is kept. A null object still
  // leaves topology_dirty set.
  if (full_topology || !o) return;
  // Past a few hundred changed subtrees one pass over everything is cheaper.
  if (dirty_objects.size() > 256) {
    full_topology = true;
    dirty_objects.clear();
    return;
  }
  dirty_objects.emplace_back(o);
}

void Impl::prepare_for_query() {
  // Repeated queries cost nothing while neither flag is set. A field edited in between is not seen
  // until one of them is raised again.
  if (!topology_dirty && !poses_stale) return;
  prepare();
  sync_poses(false);
  poses_stale = false;
}

void Impl::resolve_body(BodyRec& b) {
  SceneObject* o = b.comp->object();
  const bool part = !b.comp->dead_ && o && o->active_in_hierarchy();
  b.depth = o ? depth_of(o) : 0;
  // The rest is for a change of participation only; a body that merely moved in the tree just gets
  // its new depth.
  if (part == b.participating) return;
  b.participating = part;
  b.dirty = true;
  b.grows_only = false;
  if (!part) {
    for (auto& j : joints)
      if (j->a == &b || j->b == &b) {
        // The constraint refers to the Bullet body, so it goes before the body leaves the world.
        // The rebuild mark makes sync_joints() create it again if the body comes back.
        destroy_constraint(*j);
        j->rebuild = true;
      }
    remove_body_from_world(b);
  }
}

// Decides whether the collider takes part and which body owns it: the nearest one at or above its
// object that participates. A body that does not participate is passed over and the search goes on
// upwards. The bodies must therefore be resolved first.
bool Impl::resolve_collider(ColliderRec& c) {
  if (c.dead) return false;
  SceneObject* o = c.comp->object();
  const bool part = !c.comp->dead_ && c.comp->enabled && o && o->active_in_hierarchy();
  BodyRec* owner = nullptr;
  if (part)
    for (SceneObject* p = o; p; p = p->parent())
      if (RigidBody* rb = body_of(p)) {
        BodyRec* r = rec(rb);
        if (r && r->participating) {
          owner = r;
          break;
        }
      }
  if (part == c.participating && owner == c.owner) return false;
  // Must run while c.owner is still the old body, since it takes the collider out of that body's
  // list.
  detach(c);
  c.participating = part;
  c.owner = owner;
  c.hears_seen = 0;  // its body's object may hear it
  if (part) attach(c);
  return true;
}

void Impl::resolve_topology() {
  std::vector<uint32_t> changed;
  if (full_topology) {
    for (auto& b : bodies) resolve_body(*b);
    for (auto& c : colliders)
      if (resolve_collider(*c)) changed.push_back(c->id);
  } else {
    // Bodies first, then the colliders below them: a collider's body is always above it, so one
    // that changed with a subtree is inside that subtree too.
    std::vector<ColliderRec*> todo;
    todo.swap(dirty_colliders);
    std::vector<SceneObject*> roots;
    for (const ObjRef& r : dirty_objects)
      if (SceneObject* o = r.get()) roots.push_back(o);
    for (SceneObject* root : roots)
      for (SceneObject* o : scene_index(*root))
        for (auto& comp : o->components()) {
          const CompKind k = kind_of(comp.get());
          if (k == CompKind::Body) {
            if (BodyRec* b = rec(static_cast<RigidBody*>(comp.get()))) resolve_body(*b);
          } else if (k == CompKind::Collider) {
            if (ColliderRec* c = rec(static_cast<Collider*>(comp.get()))) todo.push_back(c);
          }
        }
    // A collider can be listed more than once, through its own change and through overlapping
    // subtrees. The second visit finds nothing different and returns false.
    for (ColliderRec* c : todo)
      if (resolve_collider(*c)) changed.push_back(c->id);
  }
  if (!changed.empty()) {
    std::sort(changed.begin(), changed.end());
    // A collider that changed owner or participation starts afresh: its old pairs vanish without
    // an Exit, and those still touching enter again.
    forget_touches(changed);
  }
  full_topology = false;
  dirty_objects.clear();
  dirty_colliders.clear();
  topology_dirty = false;
}

void Impl::detach(ColliderRec& c) {
  if (BodyRec* b = c.owner) {
    // Its list is in id order: found by halving, so a body losing hundreds of blocks at once
    // does not scan its list for each.
    auto it = std::lower_bound(b->colliders.begin(), b->colliders.end(), &c,
                               [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
    if (it != b->colliders.end() && *it == &c)
      b->colliders.erase(it);
    else
      std::erase(b->colliders, &c);
    b->dirty = true;
    b->grows_only = false;
    // This tag marks a body whose shape is that one collider, which no longer holds once the
    // collider leaves.
    if (b->tag.collider == &c) b->tag.collider = nullptr;
  }
  remove_object(c);
  // grow_body() takes a negative index to mean that the collider is not yet in a compound.
  c.child = -1;
}

void Impl::attach(ColliderRec& c) {
  SceneObject* o = c.comp->object();
  c.trigger = c.comp->is_trigger;
  // Keeps the layer within 0 to 31, the range of the layer matrix; 33 becomes 1.
  c.layer = o->layer & 31;
  if (BodyRec* b = c.owner) {
    auto it = std::lower_bound(b->colliders.begin(), b->colliders.end(), &c,
                               [](const ColliderRec* x, const ColliderRec* y) { return x->id < y->id; });
    // Inserted at its place in id order, which the search in detach() relies on. grows_only is
    // left alone, so a body that has only gained colliders can still grow in place.
    b->colliders.insert(it, &c);
    b->dirty = true;
    // Taken now so that poll() does not see the new collider as moved, which would force a full
    // rebuild.
    c.stamp = chain_stamp(o, b->comp->object());
    c.local_valid = false;
  }
}

// Fields edited since the last pass: triggers, layers, shapes, scales, local poses, static moves.
void Impl::poll() {
  // The scale is looked at only where a pose chain changed: it costs a walk up the tree, and a
  // big machine has thousands of colliders that never change.
  for (auto& b : bodies) b->rescaled = b->participating && b->comp->object()->lossy_scale() != b->scale;
  ChainMemo memo;
  for (auto& cp : colliders) {
    ColliderRec& c = *cp;
    if (!c.participating) continue;
    SceneObject* o = c.comp->object();
    const bool trig = c.comp->is_trigger;
    const int layer = o->layer & 31;
    BodyRec* b = c.owner;
    // For an owned collider the stamp covers the chain up to its body's object, so moving the
    // whole body changes nothing here. For scenery it covers the chain up to the root.
    const uint64_t st = memo.stamp(o, b ? b->comp->object() : nullptr);
    const bool moved = st != c.stamp || (b && b->rescaled);
    const bool shape_changed =
        c.shape && (!(c.comp->shape_params() == c.params) || (moved && o->lossy_scale() != c.scale));
    if (shape_changed) c.shape_dirty = true;
    if (b) {
      if (trig != c.trigger || layer != c.layer || shape_changed || st != c.stamp) {
        // The recorded pairs carry the old trigger flag, which chooses between trigger and
        // collision callbacks. They are dropped, and a pair that still overlaps enters anew as the
        // other sort.
        if (trig != c.trigger) forget_touches(c.id);
        c.trigger = trig;
        c.layer = layer;
        c.stamp = st;
        c.local_valid = false;
        b->dirty = true;
        b->grows_only = false;
      }
    } else if (trig != c.trigger || layer != c.layer || shape_changed) {
      if (trig != c.trigger) forget_touches(c.id);
      c.trigger = trig;
      c.layer = layer;
      remove_object(c);  // placed again below
    } else if (c.object_in_world && st != c.stamp) {
      c.stamp = st;
      // Scenery that only moved keeps its object and shape; its pose, broadphase box and recorded
      // bounds are brought up to date together.
      c.object->setWorldTransform(collider_pose(c));
      world->updateSingleAabb(c.object.get());
      btVector3 mn, mx;
      c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), mn, mx);
      c.bounds = {gv(mn), gv(mx)};
    }
  }
  for (auto& b : bodies)
    if (b->rescaled) {
      // Scaling the body's own object moves and resizes its colliders, so the compound has to be
      // built again.
      b->dirty = true;
      b->grows_only = false;
    }
}

// ---- shapes ----

bool Impl::build_shape(ColliderRec& c) {
  if (c.shape && !c.shape_dirty) return true;
  // The shape and the triangles it reads are retired together, because a compound may still use
  // them. Moving the vectors keeps their buffers where they are, so the pointers inside the shape
  // stay valid.
  if (c.shape || c.mesh.array) graveyard.push_back({std::move(c.mesh), std::move(c.shape)});
  c.mesh = MeshStore{};
  const SceneObject& o = *c.comp->object();
  // The parameters and the scale are recorded as built, and poll() compares against them. If
  // building fails, c.shape stays empty, so a later call tries again.
  c.params = c.comp->shape_params();
  c.scale = o.lossy_scale();
  c.shape_dirty = false;
  c.concave = false;
  const ShapeParams& p = c.params;
  // Boxes, spheres and capsules take the size of the scale without its sign. The mesh cases use
  // the signed scale, so a mirrored object gets a mirrored mesh.
  const Vec3 s = glm::abs(c.scale);
  switch (p.kind) {
    case ShapeParams::Kind::Box: {
      // Half extents, kept above zero so that a flat box still has some thickness. A size of (2,
      // 0, 1) at scale 1 gives (1, 0.0001, 0.5).
      const Vec3 h = glm::max(glm::abs(p.size) * s * 0.5f, Vec3(1e-4f));
      c.shape = std::make_unique<btBoxShape>(bt(h));
      c.volume = 8 * h.x * h.y * h.z;
      break;
    }
    case ShapeParams::Kind::Sphere: {
      // With radius 0.5 and scale (1, 3, 2), the largest axis wins and the sphere has radius 1.5.
      const float r = std::max(std::fabs(p.radius) * std::max({s.x, s.y, s.z}), 1e-4f);
      c.shape = std::make_unique<btSphereShape>(r);
      c.volume = 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeParams::Kind::Capsule: {
      const int d = std::clamp(p.direction, 0, 2);
      const float along = s[d];
      const float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
      const float r = std::max(std::fabs(p.radius) * across, 1e-4f);
      const float h = std::max(std::fabs(p.height) * along, 2 * r);
      // Bullet wants the length of the cylinder without its caps. Radius 0.5 and height 2 along y
      // at scale (1, 2, 1) give a full height of 4 and a cylinder of 3. A height below the
      // diameter is raised to it, which leaves a sphere.
      const float cyl = h - 2 * r;
      if (d == 0)
        c.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (d == 2)
        c.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else
        c.shape = std::make_unique<btCapsuleShape>(r, cyl);
      c.volume = kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeParams::Kind::ConvexMesh: {
      const std::vector<Vec3>* verts = c.comp->mesh_vertices();
      if (!verts || verts->empty()) return false;
      auto hull = std::make_unique<btConvexHullShape>();
      // Points that are not finite are skipped, since one would spoil the whole hull. The bounding
      // box is worked out once after the loop instead of at each point.
      for (const Vec3& v : *verts)
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) hull->addPoint(bt(v * c.scale), false);
      if (hull->getNumPoints() == 0) return false;
      hull->recalcLocalAabb();
      hull->optimizeConvexHull();
      hull->setMargin(kHullMargin);
      c.volume = aabb_volume(*hull) * 0.6f;  // a hull fills a good part of its box
      c.shape = std::move(hull);
      break;
    }
    case ShapeParams::Kind::ConcaveMesh: {
      const std::vector<Vec3>* verts = c.comp->mesh_vertices();
      const std::vector<int>* idx = c.comp->mesh_indices();
      if (!verts || !idx) return false;
      const int nv = static_cast<int>(verts->size());
      MeshStore& m = c.mesh;
      m.vertices.reserve(verts->size() * 3);
      for (const Vec3& v : *verts) {
        const Vec3 w = v * c.scale;
        const bool ok = std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z);
        // A vertex that is not finite is put at the origin instead of left out, so that the
        // indices after it keep their meaning.
        m.vertices.push_back(ok ? w.x : 0);
        m.vertices.push_back(ok ? w.y : 0);
        m.vertices.push_back(ok ? w.z : 0);
      }
      // Triangles that name missing vertices are dropped.
      for (size_t i = 0; i + 2 < idx->size(); i += 3) {
        const int a = (*idx)[i], b = (*idx)[i + 1], d = (*idx)[i + 2];
        if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) continue;
        m.indices.insert(m.indices.end(), {a, b, d});
      }
      if (m.indices.empty()) return false;
      // Bullet keeps pointers into the vectors and copies nothing, so both must be complete here
      // and stay unchanged for as long as the shape lives. PHY_FLOAT holds while btScalar is a
      // float.
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(m.indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
      part.m_triangleIndexStride = 3 * sizeof(int);
      part.m_numVertices = nv;
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.vertices.data());
      part.m_vertexStride = 3 * sizeof(btScalar);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      m.array = std::make_unique<btTriangleIndexVertexArray>();
      m.array->addIndexedMesh(part, PHY_INTEGER);
      c.shape = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
      c.concave = true;
      c.volume = aabb_volume(*c.shape);
      break;
    }
  }
  // Leads from a bare shape back to its collider record.
  c.shape->setUserPointer(&c);
  return true;
}

// ---- bodies ----

bool Impl::grow_body(BodyRec& b) {
  // Adds new colliders to a kinematic body without taking it out of the world. It must be
  // kinematic both as last applied and as now asked for. A body that uses a single solid as its
  // shape has no compound in use to grow. Both refusals come before anything is changed, so the
  // caller can go on to the full rebuild.
  if (!b.body || !b.in_world || !b.kinematic || !b.comp->is_kinematic || b.tag.collider || !b.compound) return false;
  // New solids on layers the body had none of would need their pairs judged again.
  for (ColliderRec* c : b.colliders)
    if (c->child < 0 && !c->trigger && (b.layers & layer_bit(c->layer)) == 0) return false;
  SceneObject& o = *b.comp->object();
  const btTransform inv = object_pose(o).inverse();
  const btTransform com_inv = b.com.inverse();
  // Local poses are measured from the object's scene pose, but triggers are placed from Bullet's
  // own body pose with the centre-of-mass frame taken out.
  const btTransform obj = b.body->getWorldTransform() * com_inv;
  for (ColliderRec* c : b.colliders) {
    if (c->child >= 0 || (c->trigger && c->object)) continue;  // already in
    if (!build_shape(*c) || !c->shape) continue;
    if (!c->local_valid) {
      c->local = inv * collider_pose(*c);
      c->stamp = chain_stamp(c->comp->object(), &o);
      c->local_valid = true;
    }
    if (c->trigger) {
      place_trigger(b, *c, obj);
      continue;
    }
    // The index is read before the push, so with three solids the new one becomes child 3. solids
    // and the compound must grow together, because child_at() looks up one by the index of the
    // other.
    c->child = static_cast<int>(b.solids.size());
    b.solids.push_back(c);
    b.compound->addChildShape(com_inv * c->local, c->shape.get());
  }
  // The compound may now reach further than the box the broadphase holds.
  world->updateSingleAabb(b.body.get());
  b.mass_stale = true;
  b.dirty = false;
  return true;
}

void Impl::rebuild_body(BodyRec& b) {
  if (b.grows_only && grow_body(b)) return;
  // Only the body leaves the world while its compound is rebuilt: its trigger objects stay where
  // they are (thousands of anchors must not leave and rejoin the broadphase for one new block).
  if (b.in_world) {
    world->removeRigidBody(b.body.get());
    b.in_world = false;
  }
  SceneObject& o = *b.comp->object();
  const btTransform obj = object_pose(o);
  const btTransform inv = obj.inverse();
  // A collider's pose in the body is taken again only when the chain between them moved or the
  // body was scaled: a body of thousands of colliders gaining one must not recompute them all.
  const bool rescaled = o.lossy_scale() != b.scale;
  b.scale = o.lossy_scale();
  b.depth = depth_of(&o);
  b.solids.clear();
  uint32_t layers = 0;
  for (ColliderRec* c : b.colliders) {
    c->child = -1;
    // build_shape() puts a replaced shape in the graveyard, where it stays allocated. A new shape
    // therefore cannot get the same address, and comparing pointers shows reliably whether it was
    // remade.
    const btCollisionShape* before = c->shape.get();
    const bool built = build_shape(*c) && c->shape;
    // A trigger object goes when it is no trigger any more, its shape was made again, or its layer
    // went from meeting nothing to meeting something or back (its mask says which).
    const bool muted_now = layer_matrix[c->layer & 31] == 0;
    const bool muted_then = c->object && c->object->getBroadphaseHandle() &&
                            c->object->getBroadphaseHandle()->m_collisionFilterMask == 0;
    if (c->object && (!built || !c->trigger || c->shape.get() != before || muted_now != muted_then)) remove_object(*c);
    // A collider whose shape cannot be built stays in the body's list but gives neither a child
    // nor mass.
    if (!built) continue;
    // A remade shape may come with a new centre, so the local pose is measured again even if
    // nothing moved.
    if (!c->local_valid || rescaled || c->shape.get() != before) {
      c->local = inv * collider_pose(*c);
      c->stamp = chain_stamp(c->comp->object(), &o);
      c->local_valid = true;
    }
    if (!c->trigger) {
      b.solids.push_back(c);
      layers |= layer_bit(c->layer);
    }
  }

  // Mass is the configured mass; it spreads over the solid colliders by volume.
  const float mass = std::max(b.comp->mass, 1e-4f);
  btTransform principal = btTransform::getIdentity();
  // A body without solids still needs some resistance to turning, so it gets 0.1 per kilogram
  // about each axis.
  btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
  if (!b.solids.empty()) {
    std::vector<btScalar> masses;
    float total = 0;
    // With a mass of 10 and solids of volume 1 and 3, the shares are 2.5 and 7.5. If the volumes
    // sum to zero, the mass is split evenly.
    for (ColliderRec* c : b.solids) total += c->volume;
    for (ColliderRec* c : b.solids)
      masses.push_back(total > 0 ? mass * c->volume / total : mass / static_cast<float>(b.solids.size()));
    // A throwaway compound in the object's space. From it Bullet works out the centre of mass, the
    // principal axes and the inertia about them, so masses must be in the same order as the
    // children.
    btCompoundShape tmp(false, static_cast<int>(b.solids.size()));
    for (ColliderRec* c : b.solids) tmp.addChildShape(c->local, c->shape.get());
    tmp.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
  }
  const btScalar biggest = std::max({inertia.x(), inertia.y(), inertia.z(), btScalar(1e-6f)});
  // No axis goes below a thousandth of the largest. Inertia (10, 10, 0.001) becomes (10, 10,
  // 0.01), which keeps a thin rod from spinning up about its length at the slightest torque.
  for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], biggest * btScalar(1e-3f));
  b.com = principal;
  // A centre given by hand replaces the position only; the axes and the inertia stay as computed.
  if (!b.comp->auto_center_of_mass) b.com.setOrigin(bt(b.comp->center_of_mass));
  // A body of one convex solid is that shape itself, in the solid's own frame: Bullet's direct
  // convex paths cost far less than its compound ones, and the dynamics are the same.
  ColliderRec* single = b.comp->auto_center_of_mass && b.solids.size() == 1 && b.solids[0]->shape->isConvex()
                            ? b.solids[0]
                            : nullptr;
  if (single) {
    // With the body's frame set to the solid's own, the offset between them is the identity and
    // the bare shape can be handed to Bullet.
    b.com = single->local;
    single->shape->calculateLocalInertia(mass, inertia);
    const btScalar top = std::max({inertia.x(), inertia.y(), inertia.z(), btScalar(1e-6f)});
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], top * btScalar(1e-3f));
  }
  // Kept per kilogram, so that a later change of mass needs a multiplication in
  // apply_body_properties() and no rebuild.
  b.unit_inertia = inertia / mass;

  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  const btTransform com_inv = b.com.inverse();
  for (size_t i = 0; i < b.solids.size(); ++i) {
    // Bullet puts a body's origin at its centre of mass, so the children are moved from the
    // object's space into that frame.
    compound->addChildShape(com_inv * b.solids[i]->local, b.solids[i]->shape.get());
    b.solids[i]->child = static_cast<int>(i);
  }
  // The body may still point to the old compound until it is given its new shape below.
  if (b.compound) graveyard.push_back({{}, std::move(b.compound)});
  b.compound = std::move(compound);
  b.layers = layers;
  btCollisionShape* shape = single ? single->shape.get() : b.compound.get();
  // Pairs of a one-shape body are judged against its collider (a compound judges its children).
  b.tag.collider = single;

  const btTransform world_com = obj * b.com;
  if (!b.body) {
    // There is no motion state: poses go to and from Bullet through the body's transforms.
    btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
    ci.m_friction = 0.6f;
    b.body = std::make_unique<Body>(ci);
    b.body->rec = &b;
    b.body->setUserPointer(&b.tag);
    b.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    b.body->setWorldTransform(world_com);
    b.body->setInterpolationWorldTransform(world_com);
    b.kinematic = false;
  } else {
    // The centre of mass may have moved: keep the velocity of the material, not of the old centre.
    const btVector3 old_c = b.body->getCenterOfMassPosition();
    const btVector3 w = b.body->getAngularVelocity();
    // Turning at (0, 0, 2) with the centre shifted by (1, 0, 0) adds (0, 2, 0), the speed the
    // material at the new centre already had.
    const btVector3 v = b.body->getLinearVelocity() + w.cross(world_com.getOrigin() - old_c);
    b.body->setCollisionShape(shape);
    b.body->setWorldTransform(world_com);
    b.body->setInterpolationWorldTransform(world_com);
    b.body->setLinearVelocity(v);
    b.body->setInterpolationLinearVelocity(v);
  }
  // The per-contact material callback runs only for compounds, whose children differ.
  const int flags = b.body->getCollisionFlags();
  b.body->setCollisionFlags(single ? flags & ~btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK
                                   : flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  // The earlier pose may refer to another centre of mass, and blending from it would show a jump.
  b.before_step = world_com;
  b.mass = -1;
  // Comes before the body is added, because addRigidBody() picks the collision group from the
  // kinematic flag.
  apply_body_properties(b, true);
  add_body_to_world(b);
  b.stamp = chain_stamp(&o, nullptr);
  place_triggers(b, true);
  // A constraint's frames are relative to the centre of mass, which may have moved.
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) j->rebuild = true;
  b.dirty = false;
  b.grows_only = true;
  b.mass_stale = false;
}

// Brings Bullet's body in line with the component's fields. The values last applied are kept in
// the record, so an unchanged body returns early; force skips that test after a rebuild.
void Impl::apply_body_properties(BodyRec& b, bool force) {
  RigidBody& rb = *b.comp;
  Body& body = *b.body;
  const bool kin = rb.is_kinematic;
  const float mass = std::max(rb.mass, 1e-4f);
  const bool kin_changed = kin != b.kinematic;
  b.max_angular_velocity = rb.max_angular_velocity;
  // A body with a single solid does not use the material callback for each contact, so the
  // collider's friction and bounciness are set on the body itself.
  if (const ColliderRec* one = b.tag.collider) {
    if (body.getFriction() != one->comp->friction) body.setFriction(one->comp->friction);
    if (body.getRestitution() != one->comp->bounciness) body.setRestitution(one->comp->bounciness);
  }
  if (!force && !kin_changed && mass == b.mass && rb.use_gravity == b.use_gravity && rb.constraints == b.constraints)
    return;
  // A body that changes between kinematic and dynamic is taken out while it changes, so the
  // broadphase judges its pairs again.
  const bool readd = kin_changed && b.in_world;
  if (readd) world->removeRigidBody(&body);
  int flags = body.getCollisionFlags();
  if (kin) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
    if (kin_changed) {
      // From here on the scene object leads, so the Bullet body is put where the object is.
      const btTransform t = body_pose_from_object(b);
      body.setWorldTransform(t);
      body.setInterpolationWorldTransform(t);
    }
  } else {
    body.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // A unit inertia of 0.1 and a mass of 5 give 0.5 about that axis.
    body.setMassProps(mass, b.unit_inertia * mass);
    // Bullet's ordinary setter leaves a body with disabled deactivation as it is, so the state has
    // to be forced or the body could not fall asleep again.
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    if (kin_changed) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      body.activate(true);
    }
  }
  body.updateInertiaTensor();
  // Without this flag, addRigidBody() would overwrite the gravity set below with the world's, and
  // a body with use_gravity off would fall.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(rb.use_gravity ? gravity : btVector3(0, 0, 0));
  const int fr = rb.constraints;
  // A factor of 0 stops motion along that axis; freezing y alone gives (1, 0, 1).
  body.setLinearFactor(btVector3((fr & kFreezePositionX) ? 0 : 1, (fr & kFreezePositionY) ? 0 : 1, (fr & kFreezePositionZ) ? 0 : 1));
  body.setAngularFactor(btVector3((fr & kFreezeRotationX) ? 0 : 1, (fr & kFreezeRotationY) ? 0 : 1, (fr & kFreezeRotationZ) ? 0 : 1));
  body.setDamping(0, 0);  // drag is applied the way the game expects, before each step
  b.kinematic = kin;
  b.mass = mass;
  b.use_gravity = rb.use_gravity;
  b.constraints = rb.constraints;
  if (readd) world->addRigidBody(&body);
  if (kin_changed) {
    for (auto& j : joints)
      if (j->a == &b || j->b == &b) j->rebuild = true;
  }
}

void Impl::add_body_to_world(BodyRec& b) {
  if (b.in_world || !b.body) return;
  world->addRigidBody(b.body.get());
  b.in_world = true;
}

void Impl::remove_body_from_world(BodyRec& b) {
  // The triggers that follow the body leave with it, even if the body itself is already out. The
  // body and its compound are kept for its return.
  for (ColliderRec* c : b.colliders) remove_object(*c);
  if (!b.in_world) return;
  world->removeRigidBody(b.body.get());
  b.in_world = false;
}

void Impl::place_triggers(BodyRec& b, bool force) {
  if (!b.in_world) return;
  const btTransform& bw = b.body->getWorldTransform();
  // A body at rest costs one comparison here, however many triggers it has. rebuild_body() forces
  // the pass because com or the local poses may have changed while the body's pose did not.
  if (!force && bw == b.triggers_at) return;
  b.triggers_at = bw;
  const btTransform obj = bw * b.com.inverse();
  for (ColliderRec* c : b.colliders) place_trigger(b, *c, obj);
}

void Impl::place_trigger(BodyRec& b, ColliderRec& c, const btTransform& obj) {
  if (!c.trigger || !c.shape) return;
  // Nothing pairs with a muted trigger: one that goes at the end of this frame (the anchors as
  // play starts) need not follow its body any more.
  const bool mute = layer_matrix[c.layer & 31] == 0;
  if (mute && c.object && c.comp->object()->removal_pending()) return;
  const btTransform t = obj * c.local;
  if (!c.object) {
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    // Overlaps are reported, but nothing is pushed.
    c.object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A trigger on a layer that meets no layer makes no pairs: it stays out of the broadphase's
    // pairing and asleep, so Bullet never refreshes its bounds (we do when it moves).
    c.object->forceActivationState(mute ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    c.tag.kind = Kind::Trigger;
    c.tag.body = &b;
    c.tag.collider = &c;
    c.object->setUserPointer(&c.tag);
    c.object->setWorldTransform(t);
    // The empty mask is also how rebuild_body() later sees that the trigger was muted, and what
    // lets PairCache skip its walk over the pairs.
    world->addCollisionObject(c.object.get(), btBroadphaseProxy::KinematicFilter,
                              mute ? 0 : int(btBroadphaseProxy::AllFilter));
    c.object_in_world = true;
  } else if (!(c.object->getWorldTransform() == t)) {
    c.object->setWorldTransform(t);
    world->updateSingleAabb(c.object.get());
  }
}

void Impl::place_static(ColliderRec& c) {
  // The old object must leave the world before build_shape() retires the shape it points to. If no
  // shape can be built, object_in_world stays false and prepare() tries again on its next pass.
  remove_object(c);
  if (!build_shape(c) || !c.shape) return;
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // The per-contact callback smooths the inner edges of static meshes; plain scenery needs none.
  if (c.concave && !c.trigger) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  c.object->setCollisionFlags(flags);
  c.object->setFriction(c.comp->friction);
  c.object->setRestitution(c.comp->bounciness);
  // Built once for a mesh: the map lives in the mesh store beside the triangles, and build_shape()
  // starts a new store when the shape is remade.
  if (c.concave && !c.trigger && !c.mesh.edges) {
    c.mesh.edges = std::make_unique<btTriangleInfoMap>();
    btGenerateInternalEdgeInfo(static_cast<btBvhTriangleMeshShape*>(c.shape.get()), c.mesh.edges.get());
  }
  c.tag.kind = c.trigger ? Kind::Trigger : Kind::Static;
  c.tag.body = nullptr;
  c.tag.collider = &c;
  c.object->setUserPointer(&c.tag);
  c.object->setWorldTransform(collider_pose(c));
  c.object->forceActivationState(ISLAND_SLEEPING);
  world->addCollisionObject(c.object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  c.object_in_world = true;
  // poll() compares against this stamp and moves the object when the chain changes.
  c.stamp = chain_stamp(c.comp->object(), nullptr);
  btVector3 mn, mx;
  c.shape->getAabb(c.object->getWorldTransform(), mn, mx);
  c.bounds = {gv(mn), gv(mx)};
}

void Impl::remove_object(ColliderRec& c) {
  if (!c.object) return;
  // Taken out of the world before it is freed, as the broadphase would otherwise keep a dangling
  // pointer. The shape stays for the next placing.
  if (c.object_in_world) world->removeCollisionObject(c.object.get());
  c.object.reset();
  c.object_in_world = false;
}

void Impl::refresh_pairs(btCollisionObject* o) {
  // Leaving and joining again drops the cached pairs, so the filter judges them anew. An object
  // without a handle is not in the broadphase and has none.
  if (!o->getBroadphaseHandle()) return;
  if (auto* rb = btRigidBody::upcast(o)) {
    world->removeRigidBody(rb);
    world->addRigidBody(rb);
  } else {
    // Read before the removal, which destroys the handle.
    const int group = o->getBroadphaseHandle()->m_collisionFilterGroup;
    const int mask = o->getBroadphaseHandle()->m_collisionFilterMask;
    world->removeCollisionObject(o);
    world->addCollisionObject(o, group, mask);
  }
}

// ---- joints ----

void Impl::destroy_constraint(JointRec& j) {
  if (!j.c) return;
  world->removeConstraint(j.c.get());
  j.c.reset();
}

// Works out where the joint sits on both sides, from the poses at this moment. The frames are in
// object space and not relative to the centre of mass, so a rebuilt body can reuse them.
void Impl::configure_joint(JointRec& j, BodyRec& a, BodyRec* b) {
  Joint& jc = *j.comp;
  SceneObject& oa = *a.comp->object();
  const btTransform wa = object_pose(oa);
  const btTransform fa(bt(jc.frame_rotation()), bt(jc.anchor * oa.lossy_scale()));
  const btTransform world_frame = wa * fa;
  btTransform fb;
  if (b) {
    SceneObject& ob = *b->comp->object();
    const Vec3 sb = ob.lossy_scale();
    // The same world frame seen from the other body, so the two frames coincide now and the joint
    // starts without error.
    fb = object_pose(ob).inverse() * world_frame;
    if (jc.auto_configure_connected_anchor)
      jc.connected_anchor = safe_div(gv(fb.getOrigin()), sb);
    else
      fb.setOrigin(bt(jc.connected_anchor * sb));
  } else {
    fb = world_frame;
    if (jc.auto_configure_connected_anchor)
      jc.connected_anchor = gv(fb.getOrigin());
    else
      fb.setOrigin(bt(jc.connected_anchor));
  }
  j.frame_a = fa;
  j.frame_b = fb;
  j.configured = true;
  // Recorded after connected_anchor was written back, so that sync_joints() does not take that
  // write for an edit.
  j.sig = JointSig{jc.connected_body.get(), jc.anchor, jc.axis, jc.secondary(), jc.connected_anchor,
                   jc.auto_configure_connected_anchor, jc.enable_collision};
}

void Impl::sync_joints(float dt) {
  for (auto& jp : joints) {
    JointRec& j = *jp;
    Joint& jc = *j.comp;
    SceneObject* own = jc.object();
    const bool part = !jc.dead_ && jc.enabled && own && own->active_in_hierarchy() && !jc.is_broken();
    BodyRec* a = part ? rec(body_of(own)) : nullptr;
    // A constraint needs a Bullet body that is in the world, so this runs after the bodies have
    // been rebuilt.
    if (a && (!a->participating || !a->in_world)) a = nullptr;
    SceneObject* co = jc.connected_body.get();
    BodyRec* b = nullptr;
    bool ok = a != nullptr;
    if (co) {
      b = rec(body_of(co));
      if (!b || !b->participating || !b->in_world || b == a) ok = false;
    } else if (j.configured && j.sig.connected) {
      ok = false;  // the connected body is gone: the joint goes slack rather than pinning to the world
    }
    if (!ok) {
      // The constraint goes but the frames stay, so a joint that becomes valid again without edits
      // returns with its old anchors.
      destroy_constraint(j);
      continue;
    }
    const JointSig now{co, jc.anchor, jc.axis, jc.secondary(), jc.connected_anchor,
                       jc.auto_configure_connected_anchor, jc.enable_collision};
    // Edited fields or a different body mean new frames from the present poses. A mere rebuild,
    // say after a changed centre of mass, keeps the stored frames; taking them again would make a
    // bent joint accept its bend as the rest pose.
    const bool reconfigure = !j.configured || !(now == j.sig) || (j.c && (j.a != a || j.b != b));
    bool fresh = false;
    if (reconfigure || j.rebuild || !j.c) {
      fresh = true;
      if (reconfigure) configure_joint(j, *a, b);
      destroy_constraint(j);
      // Turns the stored object-space frames into the centre-of-mass frames Bullet expects.
      // Without a second body, frame_b is already in world space.
      const btTransform fa = a->com.inverse() * j.frame_a;
      const btTransform fb = b ? b->com.inverse() * j.frame_b : j.frame_b;
      j.c = jc.create(*a->body, b ? static_cast<btRigidBody&>(*b->body) : btTypedConstraint::getFixedBody(), fa, fb);
      // If no constraint was made, j.c stays null and the next pass tries again.
      if (!j.c) continue;
      j.c->setJointFeedback(&j.feedback);
      j.c->enableFeedback(true);
      // The second argument switches off collisions between the two linked bodies.
      world->addConstraint(j.c.get(), !jc.enable_collision);
      j.a = a;
      j.b = b;
      j.rebuild = false;
      a->body->activate(true);
      if (b) b->body->activate(true);
    }
    // A true result wakes both bodies, because a sleeping body would not respond to the changed
    // joint.
    if (jc.apply(*j.c, dt, fresh)) {
      a->body->activate(true);
      if (b) b->body->activate(true);
    }
  }
}

}  // namespace gy::physics_detail
