/*
 * Ties a scene to one Bullet dynamics world. It records rigid bodies, colliders and joints as
 * components come and go, decides which pairs may meet, and passes the scene's frame and change
 * callbacks on to `Impl`. Adding a component only makes a record and raises dirty flags, which a
 * later step or query works off. Removing one takes its Bullet objects out at once, while collider
 * shapes wait in `graveyard` and collider records stay, marked dead, until the next flush. Pairs
 * are filtered twice: coarsely per Bullet object in `pair_allowed`, then per collider inside
 * compounds.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/physics/world_impl.h"

namespace gy {
namespace physics_detail {

namespace {

const ColliderRec* collider_of_shape(const btCollisionShape* s) {
  // The cast is unchecked, so a shape's user pointer may hold only a `ColliderRec` or null.
  return s ? static_cast<const ColliderRec*>(s->getUserPointer()) : nullptr;
}

// The collider a wrapper stands for: a compound's child carries its collider; a triangle of a
// mesh is found through its parent wrapper.
const ColliderRec* collider_of_wrapper(const btCollisionObjectWrapper* w) {
  for (; w; w = w->m_parent)
    if (const ColliderRec* c = collider_of_shape(w->getCollisionShape())) return c;
  return nullptr;
}

// Child pairs of compounds: layers and ignored pairs are per collider.
bool child_pair_callback(const btCollisionShape* s0, const btCollisionShape* s1) {
  const ColliderRec* a = collider_of_shape(s0);
  const ColliderRec* b = collider_of_shape(s1);
  // Bullet's hook is global and serves every scene's world, so the records themselves tell which
  // matrix applies. A shape without a collider, or two colliders of different worlds, falls back
  // to Bullet's default of letting the pair through.
  if (!a || !b || a->impl != b->impl) return true;
  return a->impl->colliders_may_touch(*a, *b);
}

// Materials combine by their average; bumps on the inner edges of static meshes are smoothed.
bool contact_added_callback(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                            const btCollisionObjectWrapper* w1, int part1, int index1) {
  const ColliderRec* a = collider_of_wrapper(w0);
  const ColliderRec* b = collider_of_wrapper(w1);
  // Friction 0.2 against 0.6 gives 0.4. If either side has no collider, the point keeps the values
  // Bullet combined before this call through the two hooks below.
  if (a && b) {
    cp.m_combinedFriction = 0.5f * (a->comp->friction + b->comp->friction);
    cp.m_combinedRestitution = 0.5f * (a->comp->bounciness + b->comp->bounciness);
  }
  auto smooth = [&](const btCollisionObjectWrapper* mesh, const btCollisionObjectWrapper* other, int part, int index) {
    const btCollisionShape* root = mesh->getCollisionObject()->getCollisionShape();
    // Looks at the object's root shape, so only a mesh that is the whole object is smoothed;
    // inside a compound the root is the compound. The type test must come before the cast, and the
    // info map must exist because the adjustment reads its edge data.
    if (root && root->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE &&
        static_cast<const btBvhTriangleMeshShape*>(root)->getTriangleInfoMap())
      btAdjustInternalEdgeContacts(cp, mesh, other, part, index);
  };
  // Bullet's edge adjustment expects the triangle's wrapper first, hence the swapped order of w1
  // and w0.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) smooth(w1, w0, part1, index1);
  (void)index0;
  return true;
}

// Materials combine by their average also where no per-contact callback runs: a body of one
// shape and scenery carry their collider's own friction and bounciness.
btScalar average_of(const btCollisionObject* a, const btCollisionObject* b, btScalar (btCollisionObject::*get)() const) {
  return 0.5f * ((a->*get)() + (b->*get)());
}
btScalar combined_friction(const btCollisionObject* a, const btCollisionObject* b) {
  return average_of(a, b, &btCollisionObject::getFriction);
}
btScalar combined_restitution(const btCollisionObject* a, const btCollisionObject* b) {
  return average_of(a, b, &btCollisionObject::getRestitution);
}

// These are process-wide Bullet globals. Each new world assigns the same functions again, which
// changes nothing, but it means none of them may hold state of one world.
void install_callbacks() {
  gCalculateCombinedFrictionCallback = combined_friction;
  gCalculateCombinedRestitutionCallback = combined_restitution;
  gCompoundChildShapePairCallback = child_pair_callback;
  gCompoundCompoundChildShapePairCallback = child_pair_callback;
  gContactAddedCallback = contact_added_callback;
}

}  // namespace

namespace {
// Room for a 500-block machine knocked apart at once: its blocks touch about 8,000 times.
constexpr int kSolverContacts = 8192;

// Grown to `n` and emptied again: the memory is allocated and touched (with zeros, as fresh
// memory comes), and stays.
template <class T>
void warm(btAlignedObjectArray<T>& a, int n) {
  if (a.capacity() >= n) return;
  T zero;
  // Zeroes the raw bytes, bypassing any constructor, so this suits only plain solver records for
  // which all-zero is a usable value.
  std::memset(static_cast<void*>(&zero), 0, sizeof zero);
  a.resize(n, zero);
  // Shrinking a `btAlignedObjectArray` keeps its capacity, so the pages touched by the first
  // resize stay ready for use.
  a.resize(0);
}
}  // namespace

// A starting size and not a limit: with more contacts than this the arrays still grow, at the cost
// of an allocation during the step.
void Solver::reserve(int contacts) {
  warm(m_tmpSolverContactConstraintPool, contacts);
  warm(m_tmpSolverContactFrictionConstraintPool, contacts);
  warm(m_orderTmpConstraintPool, contacts);
  warm(m_orderFrictionConstraintPool, contacts);
}

// Bullet calls this after the solver and before poses advance, so the cap also catches spin that
// contacts and joints added in this step. With a cap of 7 and a spin of (0, 14, 0), w2 is 196 > 49
// and the factor 7 / 14 leaves (0, 7, 0). A negative cap means no limit; a cap of 0 stops all
// rotation.
void DynamicsWorld::integrateTransforms(btScalar dt) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* rb = m_nonStaticRigidBodies[i];
    if (rb->isStaticOrKinematicObject() || !rb->isActive()) continue;
    // Relies on every non-static rigid body in this world having been made as a `Body`.
    const BodyRec* rec = static_cast<Body*>(rb)->rec;
    if (!rec) continue;
    const btScalar cap = rec->max_angular_velocity;
    const btVector3 w = rb->getAngularVelocity();
    const btScalar w2 = w.length2();
    if (cap >= 0 && w2 > cap * cap) rb->setAngularVelocity(w * (cap / btSqrt(w2)));
  }
  btDiscreteDynamicsWorld::integrateTransforms(dt);
}

// Sends one case, a body-borne trigger box against a box of another body, to `convex_`, and
// everything else to Bullet's own table. The shape comes from the wrapper and the tag from the
// whole object, so a box that is a compound's child qualifies as well.
btCollisionAlgorithm* Dispatcher::findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                               btPersistentManifold* manifold, ebtDispatcherQueryType type) {
  auto box = [](const btCollisionObjectWrapper* w) { return w->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE; };
  // Only a trigger riding a body against another body's box: the scenery's big zones keep
  // Bullet's box test, which holds a body deep inside them steadily.
  auto kind = [](const btCollisionObjectWrapper* w) {
    const Tag* t = tag_of(w->getCollisionObject());
    // An untagged object counts as static, so it never selects the special case.
    return t ? t->kind : Kind::Static;
  };
  auto riding = [](const btCollisionObjectWrapper* w) {
    const Tag* t = tag_of(w->getCollisionObject());
    return t && t->kind == Kind::Trigger && t->body;
  };
  if (type == BT_CONTACT_POINT_ALGORITHMS && box(a) && box(b) &&
      ((riding(a) && kind(b) == Kind::Body) || (riding(b) && kind(a) == Kind::Body))) {
    btCollisionAlgorithmConstructionInfo ci;
    // Bullet's create functions allocate the algorithm from this dispatcher, which also frees it
    // later.
    ci.m_dispatcher1 = this;
    ci.m_manifold = manifold;
    return convex_->CreateCollisionAlgorithm(ci, a, b);
  }
  return btCollisionDispatcher::findAlgorithm(a, b, manifold, type);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // An empty mask pairs with nothing, whatever the layers say (see PairCache).
  if (p0->m_collisionFilterMask == 0 || p1->m_collisionFilterMask == 0) return false;
  // The client object of a proxy is the `btCollisionObject` that Bullet registered for it.
  return world_.pair_allowed(static_cast<btCollisionObject*>(p0->m_clientObject),
                             static_cast<btCollisionObject*>(p1->m_clientObject));
}

Impl::Impl(PhysicsWorld& o, Scene& s) : owner(o), scene(s) {
  install_callbacks();
  config = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<Dispatcher>(config.get());
  pair_cache = std::make_unique<PairCache>();
  broadphase = std::make_unique<btDbvtBroadphase>(pair_cache.get());
  solver = std::make_unique<Solver>();
  solver->reserve(kSolverContacts);
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  world->setGravity(gravity);
  filter = std::make_unique<PairFilter>(*this);
  // The pair cache keeps a bare pointer, so `filter` has to live as long as the world uses the
  // cache.
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  // Bullet now refreshes the bounds of active objects only. Whoever moves a sleeping object by
  // hand must update its bounds too, or the broadphase keeps seeing it at the old place.
  world->setForceUpdateAllAabbs(false);
  world->getSolverInfo().m_numIterations = 10;
  for (uint32_t& row : layer_matrix) row = 0xffffffffu;
}

// Takes things down from the dependent end: constraints refer to bodies, so they go first, then
// collider objects, then bodies. Components may outlive the world, so their record pointers are
// cleared on the way.
Impl::~Impl() {
  for (auto& j : joints) {
    destroy_constraint(*j);
    set_rec(j->comp, nullptr);
  }
  for (auto& c : colliders) {
    remove_object(*c);
    // A dead record was already detached in `remove_collider`, and its component may no longer
    // exist.
    if (!c->dead) set_rec(c->comp, nullptr);
  }
  for (auto& b : bodies) {
    remove_body_from_world(*b);
    set_rec(b->comp, nullptr);
  }
  joints.clear();
  colliders.clear();
  bodies.clear();
  // Goes before the solver, broadphase and dispatcher, which the Bullet world uses through bare
  // pointers, even while it is being destroyed.
  world.reset();
}

// ---- registration ----

Impl::CompKind Impl::kind_of(Component* c) {
  // Keyed by the dynamic type, so the casts run once per component class and later calls are a
  // lookup. The component must still be whole: inside a base destructor `typeid` would name the
  // base class.
  const std::type_info* t = &typeid(*c);
  auto it = kinds.find(t);
  if (it != kinds.end()) return it->second;
  const CompKind k = dynamic_cast<RigidBody*>(c)  ? CompKind::Body
                     : dynamic_cast<Collider*>(c) ? CompKind::Collider
                     : dynamic_cast<Joint*>(c)    ? CompKind::Joint
                                                  : CompKind::None;
  kinds.emplace(t, k);
  return k;
}

RigidBody* Impl::body_of(const SceneObject* o) {
  for (auto& comp : o->components())
    if (!comp->dead_ && kind_of(comp.get()) == CompKind::Body) return static_cast<RigidBody*>(comp.get());
  return nullptr;
}

// The answer is cached per collider and stamped with `listener_epoch`, which every `add` and
// `remove` advances. The scan covers the collider's object and its body's object; when both are
// the same it is merely scanned twice.
bool Impl::hears(ColliderRec& c) {
  if (c.hears_seen == listener_epoch) return c.hears;
  c.hears_seen = listener_epoch;
  c.hears = false;
  for (SceneObject* o : {c.comp->object(), c.owner ? c.owner->comp->object() : nullptr})
    if (o)
      for (auto& comp : o->components())
        if (!comp->dead_ && comp->hears_touches()) c.hears = true;
  return c.hears;
}

void Impl::add(Component* c) {
  // Comes before the kind test because a component that is no physics part may still listen for
  // touches.
  ++listener_epoch;
  const CompKind kind = kind_of(c);
  if (kind == CompKind::None) return;
  if (auto* rb = kind == CompKind::Body ? static_cast<RigidBody*>(c) : nullptr) {
    // A component that already has a record is left alone, so reporting it twice does no harm.
    if (rec(rb)) return;
    auto r = std::make_unique<BodyRec>();
    r->impl = this;
    r->comp = rb;
    r->id = next_id++;
    r->tag.kind = Kind::Body;
    // Tags and components keep bare pointers to the record. They survive growth of `bodies`
    // because the vector holds `unique_ptr`s and the record itself never moves.
    r->tag.body = r.get();
    set_rec(rb, r.get());
    bodies.push_back(std::move(r));
    full_topology = true;  // the colliders below it may change hands
  } else if (auto* col = kind == CompKind::Collider ? static_cast<Collider*>(c) : nullptr) {
    if (rec(col)) return;
    auto r = std::make_unique<ColliderRec>();
    r->impl = this;
    r->comp = col;
    r->id = next_id++;
    r->enabled_seen = col->enabled;
    set_rec(col, r.get());
    collider_by_id[r->id] = r.get();
    dirty_colliders.push_back(r.get());
    colliders.push_back(std::move(r));
  } else if (auto* j = kind == CompKind::Joint ? static_cast<Joint*>(c) : nullptr) {
    if (rec(j)) return;
    auto r = std::make_unique<JointRec>();
    r->impl = this;
    r->comp = j;
    r->id = next_id++;
    set_rec(j, r.get());
    joints.push_back(std::move(r));
  } else {
    return;
  }
  topology_dirty = true;
}

void Impl::remove(Component* c) {
  ++listener_epoch;
  switch (kind_of(c)) {
    case CompKind::Body:
      if (BodyRec* r = rec(static_cast<RigidBody*>(c))) remove_body(r);
      break;
    case CompKind::Collider:
      if (ColliderRec* r = rec(static_cast<Collider*>(c))) remove_collider(r);
      break;
    case CompKind::Joint:
      if (JointRec* r = rec(static_cast<Joint*>(c))) remove_joint(r);
      break;
    case CompKind::None: break;
  }
}

// Joints on this body lose their constraint but keep their record, marked for rebuild. Colliders
// are released without an owner, and the full topology pass then finds each its new place.
void Impl::remove_body(BodyRec* b) {
  for (auto& j : joints)
    if (j->a == b || j->b == b) {
      destroy_constraint(*j);
      j->rebuild = true;
    }
  for (ColliderRec* c : b->colliders) {
    // A removed collider can still be listed here until the next flush.
    if (c->dead) continue;
    remove_object(*c);
    c->owner = nullptr;
    c->participating = false;
    c->child = -1;
    forget_touches(c->id);
  }
  b->colliders.clear();
  b->solids.clear();
  remove_body_from_world(*b);
  // Only after the body has left the world may its compound be handed over, since the body's
  // Bullet object uses that shape.
  if (b->compound) graveyard.push_back({{}, std::move(b->compound)});
  set_rec(b->comp, nullptr);
  // Frees the record, so `b` must not be used below this line.
  std::erase_if(bodies, [&](auto& p) { return p.get() == b; });
  topology_dirty = true;
  full_topology = true;
}

// The record is only marked dead, because the owner's list and the touch table may still refer to
// it. The owner is flagged with `holds_dead`, and `grows_only` is dropped since its compound is
// losing a part.
void Impl::remove_collider(ColliderRec* c) {
  if (BodyRec* b = c->owner) {
    b->holds_dead = true;
    b->dirty = true;
    b->grows_only = false;
    if (b->tag.collider == c) b->tag.collider = nullptr;
    // The compound still points at this shape until the body is rebuilt before the next use.
    if (c->child >= 0 && static_cast<size_t>(c->child) < b->solids.size() && b->solids[size_t(c->child)] == c)
      b->solids[size_t(c->child)] = nullptr;
  }
  remove_object(*c);
  graveyard.push_back({std::move(c->mesh), std::move(c->shape)});
  // Its touches, ignored pairs and the record itself go together at the next flush.
  removed_ids.push_back(c->id);
  // From here on a lookup by id no longer finds this collider, although its record still exists.
  collider_by_id.erase(c->id);
  set_rec(c->comp, nullptr);
  c->dead = true;
  c->participating = false;
  topology_dirty = true;
}

void Impl::remove_joint(JointRec* j) {
  destroy_constraint(*j);
  set_rec(j->comp, nullptr);
  std::erase_if(joints, [&](auto& p) { return p.get() == j; });
}

// ---- filtering ----

bool Impl::layer_bits_collide(uint32_t a, uint32_t b) const {
  // Walks the set bits of `a` and tests each one's matrix row against `b`. For a = 0b101 it checks
  // rows 0 and 2; an empty mask on either side gives false.
  for (int i = 0; a; ++i, a >>= 1)
    if ((a & 1u) && (layer_matrix[i] & b)) return true;
  return false;
}

bool Impl::colliders_may_touch(const ColliderRec& a, const ColliderRec& b) const {
  // The `& 31` only keeps the row index inside the table. A layer of `b` outside 0..31 has no bit
  // and so touches nothing.
  if (!(layer_matrix[a.layer & 31] & layer_bit(b.layer))) return false;
  // Ignoring a pair sets `ever_ignored` on both colliders, so one clear flag proves the pair is
  // not in the set and saves the hash lookup.
  return !a.ever_ignored || !b.ever_ignored || !ignored.count(pair_key(a.id, b.id));
}

// Judges whole Bullet objects, so for a compound a yes means only that some of its parts may
// touch; `child_pair_callback` settles the individual colliders. Objects without a tag pair with
// nothing.
bool Impl::pair_allowed(const btCollisionObject* o0, const btCollisionObject* o1) const {
  const Tag* a = tag_of(o0);
  const Tag* b = tag_of(o1);
  if (!a || !b) return false;
  if (a->body && a->body == b->body) return false;  // parts of one body never meet
  if (!a->body && !b->body) return false;           // scenery against scenery
  const bool trigger = a->kind == Kind::Trigger || b->kind == Kind::Trigger;
  if (!trigger) {
    // Solid contacts need something that moves by the physics.
    const bool a_dyn = a->kind == Kind::Body && !a->body->kinematic;
    const bool b_dyn = b->kind == Kind::Body && !b->body->kinematic;
    // Two kinematic bodies, or a kinematic one and scenery, make no solid contacts. Triggers skip
    // this test, so a kinematic body can still set them off.
    if (!a_dyn && !b_dyn) return false;
  }
  // A body's mask can hold several layers, while scenery and triggers have just the one of their
  // collider.
  const uint32_t la = a->kind == Kind::Body ? a->body->layers : layer_bit(a->collider->layer);
  const uint32_t lb = b->kind == Kind::Body ? b->body->layers : layer_bit(b->collider->layer);
  if (!layer_bits_collide(la, lb)) return false;
  // A tag without a single collider cannot be checked here, so its ignored pairs are left to the
  // per-child test.
  if (a->collider && b->collider && a->collider->ever_ignored && b->collider->ever_ignored &&
      ignored.count(pair_key(a->collider->id, b->collider->id)))
    return false;
  return true;
}

namespace {
constexpr uint64_t kChainSeed = 0x9E3779B97F4A7C15ull;
// Folds in both the object's address and its pose version, so a stamp changes when a link is
// replaced as well as when one moves.
uint64_t mix_link(uint64_t h, const SceneObject* o) {
  h ^= reinterpret_cast<uintptr_t>(o) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h ^= (o->pose_version() + 0x632BE59BD9B4E019ull) * 0xFF51AFD7ED558CCDull + (h << 6) + (h >> 2);
  return h;
}
}  // namespace

// Folded from the top of the chain down, so a child's stamp is its parent's stamp with one more
// link: siblings share the walk (see ChainMemo).
uint64_t Impl::chain_stamp(const SceneObject* o, const SceneObject* stop) {
  // `stop` itself is left out; when `o` is null or equals `stop` the result is the bare seed. With
  // 70 links the first 64 fill the buffer, the recursive call folds the top 6, and the buffer is
  // then folded onto that, giving the same value as one long walk.
  const SceneObject* chain[64];
  int n = 0;
  for (const SceneObject* p = o; p && p != stop; p = p->parent()) {
    if (n == 64) {  // deeper than any machine: fold the rest from here up first
      uint64_t h = chain_stamp(p, stop);
      while (n > 0) h = mix_link(h, chain[--n]);
      return h;
    }
    chain[n++] = p;
  }
  uint64_t h = kChainSeed;
  while (n > 0) h = mix_link(h, chain[--n]);
  return h;
}

namespace {
std::atomic<uint64_t> g_next_pass{1};
}  // namespace

// Memos are stored on the scene objects, where several passes may leave them, so pass numbers must
// be unique across worlds. Relaxed order is enough, as only uniqueness matters.
Impl::ChainMemo::ChainMemo() : pass(g_next_pass.fetch_add(1, std::memory_order_relaxed)) {}

// Must fold exactly as `chain_stamp` does, so that stamps from both compare equal. Poses and
// parents must hold still during one pass, since a memo is reused without looking at the pose
// version again.
uint64_t Impl::ChainMemo::stamp(const SceneObject* o, const SceneObject* stop) {
  chain.clear();
  uint64_t h = kChainSeed;
  for (const SceneObject* p = o; p && p != stop; p = p->parent()) {
    const SceneObject::PassMemo& m = p->pass_memo();
    // A memo made for another `stop` covers a different set of links and cannot be reused.
    if (m.pass == pass && m.from == stop) {
      h = m.value;
      break;
    }
    chain.push_back(p);
  }
  for (size_t i = chain.size(); i-- > 0;) {
    // Each object on the way down stores its own stamp. After one child under a chain of five has
    // been stamped, its sibling needs only one new link.
    h = mix_link(h, chain[i]);
    chain[i]->pass_memo() = {pass, stop, h};
  }
  return h;
}

}  // namespace physics_detail

using physics_detail::Impl;

// Registers first and then walks the tree; components that are dead or not yet created are passed
// over.
PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(*this, scene)) {
  scene.add_system(this);
  // Pick up what the scene already holds.
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    for (auto& c : o->components())
      if (c->created_ && !c->dead_) impl_->add(c.get());
    for (auto& ch : o->children()) self(self, ch.get());
  };
  for (auto& r : scene.roots()) walk(walk, r.get());
}

PhysicsWorld::~PhysicsWorld() {
  // Unregisters first, so no scene callback can arrive once `impl_` is gone. The scene must
  // therefore still exist here.
  impl_->scene.remove_system(this);
  impl_.reset();
}

PhysicsWorld* PhysicsWorld::of(const Scene& scene) {
  for (SceneSystem* s : scene.systems())
    if (auto* p = dynamic_cast<PhysicsWorld*>(s)) return p;
  return nullptr;
}

Scene& PhysicsWorld::scene() const { return impl_->scene; }

Vec3 PhysicsWorld::gravity() const { return physics_detail::gv(impl_->gravity); }

void PhysicsWorld::set_gravity(Vec3 g) {
  impl_->gravity = physics_detail::bt(g);
  impl_->world->setGravity(impl_->gravity);
  for (auto& b : impl_->bodies) {
    b->mass = -1;  // re-apply gravity with the other properties
    // Sleeping bodies are not integrated, so without waking they would stay where they are under
    // the new gravity.
    if (b->body) b->body->activate();
  }
}

void PhysicsWorld::set_solver_iterations(int n) { impl_->world->getSolverInfo().m_numIterations = std::max(1, n); }

void PhysicsWorld::ignore_layer_collision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  // Both rows are written together, which keeps the matrix symmetric, so row `a` alone shows
  // whether anything changed. For layers 2 and 5, ignoring clears bit 5 in row 2 and bit 2 in row
  // 5.
  const uint32_t before = impl_->layer_matrix[a];
  if (ignore) {
    impl_->layer_matrix[a] &= ~layer_bit(b);
    impl_->layer_matrix[b] &= ~layer_bit(a);
  } else {
    impl_->layer_matrix[a] |= layer_bit(b);
    impl_->layer_matrix[b] |= layer_bit(a);
  }
  if (before != impl_->layer_matrix[a]) {
    // Every pair is judged again.
    impl_->flush_removed();
    // Trigger objects of bodies are made again, muted or not by the new matrix.
    for (auto& c : impl_->colliders)
      if (c->owner && c->trigger) impl_->remove_object(*c);
    // `grows_only` is cleared so that the parts already in the compound are taken up again, and
    // not just new ones.
    for (auto& body : impl_->bodies) {
      body->dirty = true;
      body->grows_only = false;
    }
    for (auto& c : impl_->colliders)
      if (c->object && c->object_in_world) impl_->refresh_pairs(c->object.get());
    impl_->topology_dirty = true;
    impl_->full_topology = true;
  }
}

bool PhysicsWorld::layers_collide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (impl_->layer_matrix[a] & layer_bit(b)) != 0;
}

void PhysicsWorld::ignore_collision(Collider* a, Collider* b, bool ignore) {
  physics_detail::ColliderRec* ra = Impl::rec(a);
  physics_detail::ColliderRec* rb = Impl::rec(b);
  if (!ra || !rb || ra == rb) return;
  const uint64_t key = Impl::pair_key(ra->id, rb->id);
  // The flags stay set when the pair is allowed again; they only say that the set has to be
  // consulted.
  if (ignore) ra->ever_ignored = rb->ever_ignored = true;
  const bool changed = ignore ? impl_->ignored.insert(key).second : impl_->ignored.erase(key) > 0;
  if (!changed) return;
  // Drop the pairs' cached contacts so the new rule applies at once.
  for (physics_detail::ColliderRec* r : {ra, rb}) {
    if (r->object && r->object_in_world) impl_->refresh_pairs(r->object.get());
    // Inside a compound the collider has no pairs of its own, so all pairs of the body are
    // refreshed.
    if (r->owner && r->owner->body && r->owner->in_world) impl_->refresh_pairs(r->owner->body.get());
  }
  if (ignore) impl_->touching.erase(key);  // the pair ends without an exit call
}

bool PhysicsWorld::collision_ignored(const Collider* a, const Collider* b) const {
  const physics_detail::ColliderRec* ra = Impl::rec(a);
  const physics_detail::ColliderRec* rb = Impl::rec(b);
  return ra && rb && impl_->ignored.count(Impl::pair_key(ra->id, rb->id)) > 0;
}

void PhysicsWorld::sync_transforms() {
  // Without this flag a query that already took the poses in this tick would not take them again.
  impl_->poses_stale = true;
  impl_->prepare_for_query();
}

long long PhysicsWorld::step_count() const { return impl_->steps; }

PhysicsWorld::Stats PhysicsWorld::stats() const {
  // Drops removed colliders and their touches first, so they do not show up in the counts.
  impl_->flush_removed();
  Stats s;
  for (auto& b : impl_->bodies) s.bodies += b->in_world ? 1 : 0;
  for (auto& c : impl_->colliders) {
    if (!c->object_in_world) continue;
    if (c->trigger)
      ++s.triggers;
    else
      ++s.static_colliders;
  }
  for (auto& j : impl_->joints) s.joints += j->c ? 1 : 0;
  for (auto& [k, t] : impl_->touching) (t.trigger ? s.trigger_pairs : s.contact_pairs)++;
  return s;
}

void PhysicsWorld::physics_step(float dt) {
  impl_->step(dt);
  impl_->steps_this_frame++;
}

void PhysicsWorld::after_physics_step() { impl_->dispatch(); }

// Poses are marked stale here and again in `end_frame`, because blending and restoring both happen
// outside the physics step and the next query must read the objects afresh.
void PhysicsWorld::begin_frame(float) {
  impl_->poses_stale = true;
  impl_->blend_poses();
}

void PhysicsWorld::end_frame() {
  impl_->restore_poses();
  impl_->poses_stale = true;
}

// The whole subtree is marked, since every collider below may now have a different nearest body.
void PhysicsWorld::on_parent_changed(SceneObject* o) { impl_->mark_subtree(o); }

void PhysicsWorld::on_component_added(Component* c) { impl_->add(c); }

// Covers only the components of this very object; its children are not visited here.
void PhysicsWorld::on_object_removing(SceneObject* o) {
  for (auto& c : o->components())
    if (!c->dead_) impl_->remove(c.get());
}

void PhysicsWorld::on_component_removing(Component* c) { impl_->remove(c); }

void PhysicsWorld::on_active_changed(SceneObject* o) { impl_->mark_subtree(o); }

}  // namespace gy
