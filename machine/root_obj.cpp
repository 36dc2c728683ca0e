#include "machine/root_obj.h"

#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/obj_tupe.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/contact.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"

namespace gy {

void root_obj::handlers(Handlers<root_obj>& h) {
  h.on(msg::Immortality, &root_obj::ImmoMess);
  h.on(msg::Assemble, &root_obj::NewParent);
  h.on(msg::LightJointBreak, &root_obj::LiteBreack);
  h.on(msg::HeavyJointBreak, &root_obj::BigBreack);
}

void root_obj::on_create() {
  // The immortality switch is stored on when collisions must not hurt the machine.
  if (Services* s = scene().services()) can_collision = keys::get_int(s->settings(), keys::Immo) != 1;
}

void root_obj::NewParent() {
  if (obj().get<RigidBody>()) body = &obj();
  blocks_at_start = static_cast<int>(obj().get_all_in_children<obj_tupe>().size());
}

void root_obj::on_collision_enter(const Contact& c) {
  if (!body || !can_collision || !can_big_hit || c.points.empty()) return;
  if (glm::length(c.relative_velocity) <= min_hit_force) return;
  // Only scenery breaks the machine: a collider whose object carries a body of its own is a
  // thing that gives way itself.
  if (!c.other || c.other->get<RigidBody>()) return;
  can_big_hit = false;
  ++impacts;
  start_routine(break_up(c.points.front().point));
}

Routine root_obj::break_up(Vec3 point) {
  if (crash_effect) scene().remove_after(scene().spawn(*crash_effect, point, Quat(1, 0, 0, 0)), kEffectLife);
  if (PhysicsWorld* world = PhysicsWorld::of(scene())) {
    std::vector<ObjRef> hit;
    for (Collider* c : world->overlap_sphere(point, kBreakRadius)) hit.push_back(ObjRef(c->object()));
    // The farther a block was from the point, the harder it is flung.
    for (auto& o : hit)
      if (o) o->send(msg::KnockedOff, (o->position() - point) * kImpulsePerUnit);
  }
  co_await wait(kRearm);
  can_big_hit = true;
}

}  // namespace gy
