#pragma once
// The inside of the physics world: the Bullet objects and the records that tie each rigid body,
// collider and joint component to them. Only the physics sources include this.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <map>
#include <typeinfo>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace gy::physics_detail {

// ---- conversions (no handedness change: both sides use the game's own axes) ----
inline btVector3 bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 gv(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat gq(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt_pose(Vec3 p, Quat q) { return btTransform(bt(glm::normalize(q)), bt(p)); }
// The rigid part of an object's world pose (scale is baked into the shapes instead).
inline btTransform object_pose(const SceneObject& o) { return bt_pose(o.position(), o.rotation()); }

// How far apart two surfaces may be and still count as touching for contact reports (the
// solver's own margin keeps resting bodies within it).
inline constexpr btScalar kContactOffset = 0.01f;
// How far apart a collider may be from a trigger and still be inside it. Faces that meet come out
// of the collision test a few float steps either side of zero, so the sign alone is noise: a
// released block flush beside the machine would find it or not depending on rounding.
inline constexpr btScalar kTriggerSlop = 1e-3f;
// Error reduction of the six-axis and fixed joints' limits and servos: how much of a joint's
// error one step corrects. Well above Bullet's 0.2, so a pinned drive follows its target closely.
inline constexpr btScalar kJointErp = 0.8f;

enum class Kind : int { Body = 1, Static = 2, Trigger = 3 };

struct BodyRec;
struct ColliderRec;
class Impl;

// What a Bullet collision object stands for; its user pointer points here.
struct Tag {
  Kind kind = Kind::Static;
  BodyRec* body = nullptr;          // the body (Body), the body a trigger follows (Trigger), else null
  ColliderRec* collider = nullptr;  // the collider of a Static or Trigger object
};

inline const Tag* tag_of(const btCollisionObject* o) { return o ? static_cast<const Tag*>(o->getUserPointer()) : nullptr; }

// Triangle data a concave shape points into.
struct MeshStore {
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btTriangleInfoMap> edges;  // internal-edge info, static meshes only
};

struct ColliderRec {
  // First, so it is freed after the shape that reads it.
  MeshStore mesh;

  // What the pass before every step and query reads of every collider, kept together: a big
  // machine has tens of thousands of colliders, and that pass is bound by the memory it touches.
  Collider* comp = nullptr;
  BodyRec* owner = nullptr;  // the body it belongs to; null for scenery
  std::unique_ptr<btCollisionShape> shape;
  uint64_t stamp = 0;          // pose chain stamp (to the owner's object or the root)
  bool participating = false;  // enabled and active in the hierarchy
  bool enabled_seen = true;
  bool dead = false;  // its component is gone; the record goes at the next flush
  bool trigger = false;
  bool object_in_world = false;
  bool shape_dirty = true;
  bool local_valid = false;  // `local` still matches the chain it was taken from
  bool concave = false;
  // It has been in an ignored pair: only then is the set of ignored pairs asked about it (child
  // pairs of a big machine's compound are judged every step). Never cleared, so it is a hint.
  bool ever_ignored = false;
  int layer = 0;
  Vec3 scale{1};
  ShapeParams params;

  Impl* impl = nullptr;
  uint32_t id = 0;
  Tag tag;
  float volume = 0;
  std::unique_ptr<btCollisionObject> object;  // own object: static solid or any trigger
  btTransform local = btTransform::getIdentity();  // pose in the owner object's space (rigid)
  int child = -1;                                  // index in the owner's compound
  uint64_t hears_seen = 0;                         // the listener epoch `hears` was found at
  bool hears = true;                               // a component of its object or its body's hears touches
  Bounds bounds;                                   // world bounds when last placed
};

// Bullet's body with a way back to its record.
struct Body : btRigidBody {
  using btRigidBody::btRigidBody;
  BodyRec* rec = nullptr;
};

struct JointRec;

struct BodyRec {
  Impl* impl = nullptr;
  RigidBody* comp = nullptr;
  uint32_t id = 0;
  Tag tag;

  bool participating = false;
  bool dirty = true;    // compound to rebuild
  bool holds_dead = false;  // `colliders` still lists removed colliders
  bool rescaled = false;    // its object's scale differs from the one its shapes were built at
  // Since the last full build colliders were only added: a kinematic body (the machine in the
  // editor, loading one block a frame) then grows its compound in place.
  bool grows_only = false;
  bool mass_stale = false;  // grown in place: its mass frame is taken again when it turns dynamic
  bool in_world = false;
  bool kinematic = false;
  std::unique_ptr<Body> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> colliders;  // every collider it owns, in id order
  std::vector<ColliderRec*> solids;     // the compound's children, by child index
  btTransform com = btTransform::getIdentity();  // centre-of-mass frame in the object's space
  btVector3 unit_inertia{0.1f, 0.1f, 0.1f};     // principal inertia per kilogram
  uint32_t layers = 0;                           // union of the solid colliders' layer bits
  int depth = 0;

  uint64_t stamp = 0;  // pose chain stamp of the object after the world last placed or read it
  Vec3 scale{1};
  btTransform triggers_at = btTransform::getIdentity();  // body pose the triggers were last placed at

  // Properties as last applied.
  float mass = -1;
  bool use_gravity = true;
  int constraints = -1;
  float max_angular_velocity = 7;

  // Velocities entering the current step, for contact reports.
  btVector3 v0{0, 0, 0}, w0{0, 0, 0};
  // Interpolation: pose before the last step, and whether the object shows a blended pose now.
  btTransform before_step = btTransform::getIdentity();
  bool shows_blend = false;
};

struct JointSig {
  SceneObject* connected = nullptr;
  Vec3 anchor{0}, axis{0}, secondary{0}, connected_anchor{0};
  bool auto_anchor = true, enable_collision = false;
  bool operator==(const JointSig&) const = default;
};

struct JointRec {
  Impl* impl = nullptr;
  Joint* comp = nullptr;
  uint32_t id = 0;
  std::unique_ptr<btTypedConstraint> c;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  bool rebuild = true;
  bool configured = false;  // frames computed
  bool lost_connection = false;
  JointSig sig;
  btTransform frame_a = btTransform::getIdentity();  // in a's object space
  btTransform frame_b = btTransform::getIdentity();  // in b's object space, or world
  btJointFeedback feedback;
};

// Bullet's world with the angular velocity cap applied between solving and integrating.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void integrateTransforms(btScalar dt) override;
};

// Bullet's solver with its working arrays grown once, when the world is made. They only ever
// grow, and the first tick that needs them big (a machine knocked apart: hundreds of new bodies
// touching each other at once) would otherwise pay for growing them and for the page faults of
// filling fresh memory, on top of the work of the step itself.
class Solver : public btSequentialImpulseConstraintSolver {
 public:
  void reserve(int contacts);
};

// Bullet's pair cache walks every pair to drop one proxy's; a proxy that pairs with nothing (a
// trigger on a layer that meets no layer, added with an empty mask) has none to drop, and removing
// thousands of them at once (the anchors at the switch into play) must not walk the pairs each time.
class PairCache : public btHashedOverlappingPairCache {
 public:
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    if (proxy->m_collisionFilterMask != 0) btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
  }
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
    if (proxy->m_collisionFilterMask != 0) btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
  }
};

// Bullet's box-against-box test finds no point at all where two boxes are a float step apart, so
// a trigger flush beside a box (a released block beside the machine block it broke from) met it
// or not by the rounding of their poses. A body's trigger boxes take the general convex test
// against other bodies' boxes, which reports the nearly touching points too.
class Dispatcher : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* c)
      : btCollisionDispatcher(c),
        convex_(c->getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE)) {}
  btCollisionAlgorithm* findAlgorithm(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                                      btPersistentManifold* manifold, ebtDispatcherQueryType type) override;

 private:
  btCollisionAlgorithmCreateFunc* convex_;
};

class PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(Impl& w) : world_(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

 private:
  Impl& world_;
};

// One pair of touching colliders in one step, seen from collider `a` (the lower id).
struct Touch {
  uint32_t a = 0, b = 0;
  bool trigger = false;
  std::vector<ContactPoint> points;  // normals from b towards a
  Vec3 relative_velocity{0};         // b minus a
  Vec3 impulse{0};                   // on a
};

enum class Phase { Enter, Stay, Exit };

struct Event {
  Phase phase;
  Touch touch;
};

struct BreakEvent {
  ObjRef object;
  Joint* joint;
  uint32_t joint_id;
  float force;
};

class Impl {
 public:
  Impl(PhysicsWorld& owner, Scene& scene);
  ~Impl();

  PhysicsWorld& owner;
  Scene& scene;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<PairCache> pair_cache;  // before the broadphase that uses it
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<Solver> solver;
  std::unique_ptr<DynamicsWorld> world;
  std::unique_ptr<PairFilter> filter;
  btVector3 gravity{0, -9.81f, 0};

  uint32_t next_id = 1;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::vector<std::unique_ptr<JointRec>> joints;
  std::unordered_map<uint32_t, ColliderRec*> collider_by_id;
  bool topology_dirty = true;
  // What the next topology pass looks at: everything, or only the colliders and the subtrees
  // that changed (a machine loading one block a frame must not re-resolve all its colliders).
  bool full_topology = true;
  std::vector<ObjRef> dirty_objects;
  std::vector<ColliderRec*> dirty_colliders;
  // Colliders removed since the last flush: their touches and ignored pairs go in one pass, so
  // removing thousands at once (the anchors at the switch into play) stays linear.
  std::vector<uint32_t> removed_ids;
  // Bumped whenever a component comes or goes: who hears a collider's touches is found again.
  uint64_t listener_epoch = 1;
  bool hears(ColliderRec& c);
  bool poses_stale = true;
  // Shapes (and the triangles they read) kept until the compounds using them are rebuilt.
  struct Grave {
    MeshStore mesh;
    std::unique_ptr<btCollisionShape> shape;
  };
  std::vector<Grave> graveyard;

  uint32_t layer_matrix[32];
  std::unordered_set<uint64_t> ignored;

  std::map<uint64_t, Touch> touching, touching_now;
  std::vector<Event> events;
  std::vector<BreakEvent> breaks;
  long long steps = 0;
  int steps_this_frame = 0;
  double accumulator = 0;

  // What a component's class is to the physics, looked up by its type once per class: the
  // casts are dear and a big machine adds and removes tens of thousands of components.
  enum class CompKind { None, Body, Collider, Joint };
  std::unordered_map<const std::type_info*, CompKind> kinds;
  CompKind kind_of(Component* c);
  // The object's rigid body, as get<RigidBody>() finds it, told apart by kind instead of a cast
  // of each component.
  RigidBody* body_of(const SceneObject* o);

  // ---- registration (physics_world.cpp) ----
  void add(Component* c);
  void remove(Component* c);
  void remove_body(BodyRec* b);
  void remove_collider(ColliderRec* c);
  void remove_joint(JointRec* j);

  // ---- structure (world_structure.cpp) ----
  void prepare();              // everything dirty rebuilt, fields polled
  void prepare_for_query();    // prepare() and pose sync once per frame and tick
  void resolve_topology();
  void resolve_body(BodyRec& b);
  // Finds the collider's body again; returns whether anything changed.
  bool resolve_collider(ColliderRec& c);
  void mark_subtree(SceneObject* o);
  void flush_removed();
  void poll();
  void detach(ColliderRec& c);
  void attach(ColliderRec& c);
  bool build_shape(ColliderRec& c);
  void rebuild_body(BodyRec& b);
  bool grow_body(BodyRec& b);
  void apply_body_properties(BodyRec& b, bool force);
  void add_body_to_world(BodyRec& b);
  void remove_body_from_world(BodyRec& b);
  void place_static(ColliderRec& c);
  void remove_object(ColliderRec& c);
  void place_triggers(BodyRec& b, bool force);
  void place_trigger(BodyRec& b, ColliderRec& c, const btTransform& body_object_pose);
  void sync_joints(float dt);
  void configure_joint(JointRec& j, BodyRec& a, BodyRec* b);
  void destroy_constraint(JointRec& j);
  void refresh_pairs(btCollisionObject* o);
  btTransform collider_pose(const ColliderRec& c) const;  // world, rigid

  // ---- stepping (world_step.cpp) ----
  void step(float dt);
  void sync_poses(bool stepping);
  void apply_pending(BodyRec& b, float dt);
  void write_back();
  void check_breaks(float dt);
  void blend_poses();
  void restore_poses();

  // ---- events (world_events.cpp) ----
  void collect_touches();
  void dispatch();
  void forget_touches(uint32_t collider_id);
  void forget_touches(const std::vector<uint32_t>& ids);
  bool awake(const Touch& t) const;
  ColliderRec* collider_of_point(const btCollisionObject* o, int part, int index, const btVector3& p) const;

  // ---- filtering ----
  bool pair_allowed(const btCollisionObject* a, const btCollisionObject* b) const;
  bool colliders_may_touch(const ColliderRec& a, const ColliderRec& b) const;
  bool layer_bits_collide(uint32_t a, uint32_t b) const;
  static uint64_t pair_key(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
  }

  // ---- component back-pointers ----
  static BodyRec* rec(const RigidBody* rb) { return rb ? rb->rec_.v : nullptr; }
  static ColliderRec* rec(const Collider* c) { return c ? c->rec_.v : nullptr; }
  static JointRec* rec(const Joint* j) { return j ? j->rec_.v : nullptr; }
  static void set_rec(RigidBody* rb, BodyRec* r) { rb->rec_.v = r; }
  static void set_rec(Collider* c, ColliderRec* r) { c->rec_.v = r; }
  static void set_rec(Joint* j, JointRec* r) { j->rec_.v = r; }
  static void set_broken(Joint* j) { j->broken_.v = true; }

  // ---- helpers ----
  static uint64_t chain_stamp(const SceneObject* o, const SceneObject* stop);
  // chain_stamp within one pass in which nothing moves: every object's stamp is kept in its
  // pass memo, so a stamp takes one step from the nearest ancestor already folded in this pass
  // instead of a walk to the top (blocks stand on blocks, and a big machine's chains are deep).
  struct ChainMemo {
    ChainMemo();
    uint64_t pass;
    std::vector<const SceneObject*> chain;
    uint64_t stamp(const SceneObject* o, const SceneObject* stop);
  };
  btTransform body_pose_from_object(const BodyRec& b) const;
  Vec3 velocity_at(const BodyRec* b, const btVector3& p, bool before_step) const;
  ColliderRec* child_at(const BodyRec& b, int part, int index, const btVector3& p) const;
};

}  // namespace gy::physics_detail
