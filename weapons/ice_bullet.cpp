#include "weapons/ice_bullet.h"

#include <algorithm>
#include <vector>

#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "weapons/messages.h"
#include "weapons/weapon_stats.h"

namespace gy {

void ice_bullet::handlers(Handlers<ice_bullet>& h) { h.on(msg::Launch, &ice_bullet::Lunch); }

void ice_bullet::on_create() {
  if (physics) {
    body = obj().get<RigidBody>();
    if (body) body->add_force(obj().forward() * kShellImpulse, ForceMode::Impulse);
  }
  if (wait_cunch) {
    if (SceneObject* p = obj().find(part::Exhaust)) emitter = p->get<ParticleSystem>();
    if (emitter) emitter->stop();
  } else if (life > 0) {
    scene().remove_after(&obj(), life);
  }
}

void ice_bullet::update(float dt) {
  if (wait_cunch || physics) return;
  obj().translate(obj().forward() * (speed * dt));
}

void ice_bullet::Lunch() {
  if (!wait_cunch) return;  // a rocket goes once
  obj().set_parent(nullptr, true);
  wait_cunch = false;
  if (emitter) emitter->play();
  for (auto& c : obj().components())
    if (auto* coll = dynamic_cast<Collider*>(c.get())) coll->enabled = true;
  start_routine(rocket_life());
}

Routine ice_bullet::rocket_life() {
  co_await wait(kRocketLife);
  scene().remove(&obj());
}

void ice_bullet::leave_effect() {
  if (explode) scene().spawn(*explode, obj().position(), obj().rotation());
}

namespace {
// Whether an object has a collider that things bump into. Trigger volumes (other shots in
// flight, zones of the world) are no touch to burst on: a shell would burst on the machine's own
// bullets as it leaves the barrel.
bool is_solid(const SceneObject& o) {
  for (auto& c : o.components())
    if (auto* coll = dynamic_cast<const Collider*>(c.get()); coll && coll->enabled && !coll->is_trigger) return true;
  return false;
}
}  // namespace

void ice_bullet::on_trigger_enter(SceneObject* other) {
  if (!other) return;
  if (physics) {
    if (is_solid(*other)) burst();
  } else if (wait_cunch) {
    return;
  } else if (enemy) {
    hit_machine(other);
  } else {
    hit_enemy(other);
  }
}

void ice_bullet::burst() {
  // Several touches may arrive in one step; the shell bursts at the first.
  if (!col) return;
  col = false;
  bool hit_enemy = false;
  if (PhysicsWorld* world = PhysicsWorld::of(scene())) {
    std::vector<SceneObject*> hurt;
    for (Collider* c : world->overlap_sphere(obj().position(), kBurstRadius)) {
      SceneObject* o = c->object();
      // An object of several colliders is hurt once.
      if (o == &obj() || std::find(hurt.begin(), hurt.end(), o) != hurt.end()) continue;
      hurt.push_back(o);
    }
    for (SceneObject* o : hurt) {
      hit_enemy = hit_enemy || o->tag == tag::Enemy;
      o->send(msg::Damage, damage);
      o->send(msg::HitByShot, damage);
    }
  }
  if (weapon_stats* s = weapon_stats::at(tally); s && hit_enemy) ++s->hits;
  leave_effect();
  scene().remove(&obj());
}

void ice_bullet::hit_machine(SceneObject* other) {
  SceneObject* top = other->top();
  if (!col || !(top->tag == tag::Machine || top->name == part::MovingPart)) return;
  col = false;
  leave_effect();
  // Anchors are not blocks: the block they belong to takes the hit.
  SceneObject* receiver = other->name == part::Anchor && other->parent() ? other->parent() : other;
  receiver->send(msg::Damage, damage);
  scene().remove(&obj());
}

void ice_bullet::hit_enemy(SceneObject* other) {
  if (!col || other->tag != tag::Enemy) return;
  if (need_exp) leave_effect();
  col = false;
  if (weapon_stats* s = weapon_stats::at(tally)) ++s->hits;
  other->send(msg::HitByShot, damage);
  other->send(MessageId(dead_mess));
  scene().remove(&obj());
}

}  // namespace gy
