#include "machine/root_obj.h"

#include <algorithm>

#include "machine/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/obj_tupe.h"
#include "model/catalogue/scene_names.h"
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
  last_impact = c.points.front().point;
  start_routine(break_up(c.points.front().point));
}

Vec3 root_obj::push(Vec3 block, Vec3 point) {
  const Vec3 off = block - point;
  const float d = glm::length(off);
  Vec3 dir = d > 1e-3f ? off / d : Vec3(0, 1, 0);
  // Out along the ground with a little lift, never down into it.
  dir = Vec3(dir.x, 0.35f + 0.4f * std::max(dir.y, 0.0f), dir.z);
  const float near = std::clamp(1 - d / kBreakRadius, 0.0f, 1.0f);
  return glm::normalize(dir) * (kPushFar + (kPushNear - kPushFar) * near);
}

Routine root_obj::break_up(Vec3 point) {
  if (crash_effect) scene().remove_after(scene().spawn(*crash_effect, point, Quat(1, 0, 0, 0)), kEffectLife);
  if (PhysicsWorld* world = PhysicsWorld::of(scene())) {
    std::vector<ObjRef> hit;
    for (Collider* c : world->overlap_sphere(point, kBreakRadius)) hit.push_back(ObjRef(c->object()));
    // The blocks nearest the impact throw up their own dust (wood brown, metal grey), a few of
    // them: the crash's cloud is the rest.
    std::vector<std::pair<float, SceneObject*>> puffs;
    for (auto& o : hit)
      if (auto* b = o ? o->get<obj_tupe>() : nullptr; b && b->dust && !b->allready_dam && o->name != part::Root)
        puffs.emplace_back(glm::distance(o->position(), point), o.get());
    std::sort(puffs.begin(), puffs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (puffs.size() > kPuffs) puffs.resize(kPuffs);
    for (auto& [d, o] : puffs)
      scene().remove_after(scene().spawn(*o->get<obj_tupe>()->dust, o->position(), Quat(1, 0, 0, 0)),
                           obj_tupe::kDustLife);
    for (auto& o : hit)
      if (o) o->send(msg::KnockedOff, push(o->position(), point));
  }
  co_await wait(kRearm);
  can_big_hit = true;
}

}  // namespace gy
