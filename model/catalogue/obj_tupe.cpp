#include "model/catalogue/obj_tupe.h"

#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void obj_tupe::handlers(Handlers<obj_tupe>& h) {
  h.on(msg::Assemble, &obj_tupe::NewParent);
  h.on(msg::HasMechanism, &obj_tupe::HaveWheel);
  h.on(msg::Damage, &obj_tupe::Damage);
  h.on(msg::Released, &obj_tupe::YouOldParent);
  h.on(msg::KnockedOff, &obj_tupe::UnParent);
}

void obj_tupe::NewParent() {
  RigidBody* body = obj().top()->get<RigidBody>();
  if (!body) return;
  body->mass += newMass;
  // Mechanisms that stood on this block follow it to its new body.
  for (auto& w : objects_wheels)
    if (w) w->broadcast(msg::NewConnectedBody, body->object());
}

void obj_tupe::HaveWheel(SceneObject* mechanism) {
  if (mechanism) objects_wheels.push_back(ObjRef(mechanism));
}

RigidBody* obj_tupe::rb() const { return stuck_ ? nullptr : obj().get<RigidBody>(); }

void obj_tupe::Damage(int d) {
  // The root holds the machine together; a block already going takes no further hits.
  if (obj().name == part::Root || destroyed_) return;
  energy -= d;
  if (dust) {
    SceneObject* puff = scene().spawn(*dust, obj().position(), Quat(1, 0, 0, 0));
    scene().remove_after(puff, kDustLife);
  }
  if (energy > 0) return;
  destroyed_ = true;
  // It breaks into pieces of its own stuff (splinters, shards), which scatter and go.
  if (debris) scene().spawn(*debris, obj().position(), obj().rotation());
  // What stood on the block breaks loose; its own anchors go with it.
  SceneObject& self = obj();
  for (size_t i = 0; i < self.child_count();) {
    SceneObject* c = self.child(i);
    if (c->name == part::Anchor) {
      ++i;
      continue;
    }
    c->set_parent(nullptr, true);
    c->send(msg::Released, &self);
  }
  scene().remove(&self);
}

void obj_tupe::set_triggers(bool on) {
  for (auto& o : colliders)
    if (o && o->name != part::Anchor)
      for (auto& c : o->components())
        if (auto* col = dynamic_cast<Collider*>(c.get())) col->is_trigger = on;
}

void obj_tupe::YouOldParent(SceneObject* former_parent) { start_routine(break_loose(ObjRef(former_parent))); }

Routine obj_tupe::break_loose(ObjRef former_parent) {
  par = former_parent;
  colliders.clear();
  for (Collider* c : obj().get_all_in_children<Collider>()) colliders.push_back(ObjRef(c->object()));
  set_triggers(true);
  auto* body = obj().get<RigidBody>();
  if (!body) body = obj().add<RigidBody>();
  body->is_kinematic = true;
  sticking_ = true;
  // The block and what stands on it assemble again on their new body, which drops the
  // mechanisms that stood on it.
  obj().broadcast(msg::Assemble);
  co_await wait(kStickWindow);
  sticking_ = false;
  set_triggers(false);
  if (RigidBody* own = rb()) {
    own->is_kinematic = false;
    own->wake_up();
  }
}

void obj_tupe::on_trigger_enter(SceneObject* other) {
  // Only in the moment after breaking loose, only onto the machine, and only once: after it
  // stuck, its top-most ancestor is the machine's root.
  if (!sticking_ || stuck_ || !other || other == par.get() || obj().top() != &obj()) return;
  if (other->top()->name != part::Root) return;
  // A block that broke loose in the same moment is no part of the machine to hold on to, even
  // once it stuck: only a block beside one that held stays.
  if (const obj_tupe* t = other->get_in_parent<obj_tupe>(); t && t->sticking_) return;
  if (RigidBody* own = obj().get<RigidBody>(); own && obj().name != part::Root) {
    own->is_kinematic = true;
    obj().remove_component(own);
    for (Collider* c : obj().get_all_in_children<Collider>())
      if (c->object()->name == part::SolidBox) c->is_trigger = false;
  }
  stuck_ = true;
  obj().top()->set_parent(other, true);
}

void obj_tupe::UnParent(Vec3 impulse) {
  if (allready_dam) return;
  allready_dam = true;
  // The block goes on as the part of the machine it was on went (just after the impact), with
  // the push on top.
  const RigidBody* carrier = obj().top()->get<RigidBody>();
  const Vec3 going = carrier ? carrier->point_velocity(obj().position()) : Vec3(0);
  obj().set_parent(nullptr, true);
  if (!obj().get<RigidBody>()) {
    auto* body = obj().add<RigidBody>();
    body->set_velocity(going);
    // Pushed above its centre, it tumbles over away from the impact instead of sliding.
    body->add_force_at_position(impulse, obj().position() + Vec3(0, kTumbleLever, 0), ForceMode::Impulse);
  }
  NewParent();
}

}  // namespace gy
