#include "machine/assembly.h"

#include <typeinfo>
#include <unordered_map>

#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace gy {

RigidBody* top_body(const SceneObject& o) { return o.top()->get<RigidBody>(); }

void separate_anchor_layer(PhysicsWorld& physics) {
  for (int l = 0; l < 32; ++l) physics.ignore_layer_collision(kAnchorLayer, l);
  physics.ignore_layer_collision(kDebrisLayer, 0);
  physics.ignore_layer_collision(kDebrisLayer, kDebrisLayer);
}

void put_anchors_on_their_layer(Scene& scene) {
  auto mark = [](SceneObject& top) {
    for (SceneObject* o : scene_index(top))
      if (o->name == part::Anchor)
        if (auto* c = o->get<Collider>(); c && c->is_trigger) o->layer = kAnchorLayer;
  };
  for (auto& t : scene.templates()) mark(*t);
  for (auto& r : scene.roots()) mark(*r);
}

namespace {

// Active objects below `o`, depth first, `o` first.
template <class F>
void walk_active(SceneObject& o, F&& f) {
  f(o);
  for (auto& c : o.children())
    if (c->active_self()) walk_active(*c, f);
}

// The component as a mechanism, or null. Whether a class is one is asked once per class: a
// cross-cast on every component of a big machine costs more than the rest of the assembly.
Mechanism* as_mechanism(Component* c) {
  static std::unordered_map<const std::type_info*, bool> known;
  const std::type_info* t = &typeid(*c);
  auto it = known.find(t);
  if (it == known.end()) it = known.emplace(t, dynamic_cast<Mechanism*>(c) != nullptr).first;
  return it->second ? dynamic_cast<Mechanism*>(c) : nullptr;
}

void collect_named(SceneObject& o, std::string_view name, std::vector<SceneObject*>& out) {
  for (auto& c : o.children()) {
    if (c->name == name) out.push_back(c.get());
    collect_named(*c, name, out);
  }
}

}  // namespace

void add_extra_fixed_joints(Mechanism& m, const std::vector<Mechanism*>& mechanisms) {
  SceneObject* part = m.moving_part();
  RigidBody* moving = part ? part->get<RigidBody>() : nullptr;
  Scene* scene = part ? part->scene() : nullptr;
  PhysicsWorld* world = scene ? PhysicsWorld::of(*scene) : nullptr;
  if (!moving || !world) return;
  // The mechanism a top-level object belongs to: the one whose moving part it is (the block
  // itself stays in the machine's tree), or one it carries itself.
  auto mechanism_of = [&](SceneObject* top) -> const Mechanism* {
    for (const Mechanism* other : mechanisms)
      if (other && other->moving_part() == top) return other;
    for (auto& comp : top->components())
      if (auto* mech = as_mechanism(comp.get())) return mech;
    return nullptr;
  };
  std::vector<SceneObject*> anchors;
  collect_named(*part, gy::part::Anchor, anchors);
  for (SceneObject* a : anchors) {
    for (Collider* c : world->overlap_sphere(a->position(), 0.3f)) {
      SceneObject* hit = c->object();
      if (hit->name == part::Anchor) continue;
      SceneObject* top = hit->top();
      RigidBody* other = top->get<RigidBody>();
      if (!other || other == moving) continue;
      // Only onto rigid mechanisms' parts, and never twice between the same two bodies.
      const Mechanism* carrier = mechanism_of(top);
      if (!carrier || carrier->is_wheel_mechanism()) continue;
      // A mechanism mounted on the other's moving part turns on it: fixing the two would lock it.
      if (carrier->stands_on() == part || m.stands_on() == top) continue;
      auto* first = part->get<FixedJoint>();
      if (first && first->connected_body.get() == top) continue;
      auto* theirs = top->get<FixedJoint>();
      if (theirs && theirs->connected_body.get() == part) continue;
      part->add<FixedJoint>()->connected_body = top;
    }
  }
}

std::vector<Mechanism*> assemble_machine(SceneObject& root, SceneObject* camera_rig) {
  // 1. The mechanisms, in hierarchy order.
  std::vector<Mechanism*> mechanisms;
  std::vector<ObjRef> owners;
  walk_active(root, [&](SceneObject& o) {
    for (auto& comp : o.components())
      if (auto* m = as_mechanism(comp.get())) {
        mechanisms.push_back(m);
        owners.push_back(ObjRef(&o));
      }
  });
  // 2.
  if (camera_rig) camera_rig->send(msg::StartPlay);
  // 3. Every block assembles itself; drive blocks pass the message on into their moving parts.
  root.broadcast(msg::Assemble);
  // 4.
  std::vector<Mechanism*> alive;
  for (size_t i = 0; i < mechanisms.size(); ++i)
    if (owners[i]) alive.push_back(mechanisms[i]);
  for (Mechanism* m : alive) add_extra_fixed_joints(*m, alive);
  // 5.
  root.broadcast(msg::WakeBodies);
  // 6. The anchors of the main tree go; those on moving parts stay with them.
  if (Scene* scene = root.scene()) {
    std::vector<SceneObject*> anchors;
    collect_named(root, gy::part::Anchor, anchors);
    for (SceneObject* a : anchors) scene->remove(a);
  }
  // 7. Moving parts of different mechanisms pass through one another.
  if (PhysicsWorld* world = root.scene() ? PhysicsWorld::of(*root.scene()) : nullptr) {
    for (size_t i = 0; i < mechanisms.size(); ++i)
      for (size_t j = 0; j < mechanisms.size(); ++j) {
        if (i == j || !owners[i] || !owners[j]) continue;
        SceneObject* a = mechanisms[i]->moving_part();
        SceneObject* b = mechanisms[j]->moving_part();
        if (!a || !b || a->get<RigidBody>() == b->get<RigidBody>()) continue;
        Collider* ca = a->get<Collider>();
        Collider* cb = b->get<Collider>();
        if (ca && cb) world->ignore_collision(ca, cb);
      }
  }
  return mechanisms;
}

}  // namespace gy
