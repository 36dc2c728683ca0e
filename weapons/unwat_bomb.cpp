#include "weapons/unwat_bomb.h"

#include "model/catalogue/messages.h"
#include "platform/core/scene.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "weapons/answering.h"
#include "weapons/weapon_stats.h"

namespace gy {

void unwat_bomb::on_collision_enter(const Contact& c) {
  // Two touches in one step (several bodies, several points) still make one explosion.
  if (exploded || c.points.empty() || !c.other_body || !c.other) return;
  exploded = true;
  if (weapon_stats* s = weapon_stats::at(weapon_stats::find(scene()))) {
    ++s->explosions;
    ++s->hits;
  }
  const Vec3 at = obj().position();
  for (const ObjRef& t : {splash, sound})
    if (t) scene().remove_after(scene().spawn(*t, at, identity_quat()), kEffectLife);
  RigidBody* body = c.other_body;
  ObjRef body_ref(body->object());
  answering_object(c.other, msg::Damage)->send(msg::Damage, kDamage);
  // The damage may have removed the body's block; a removed one is thrown no more.
  if (body_ref && !body_ref->removal_pending()) body->add_explosion_force(force, at, radius);
  scene().remove(&obj());
}

}  // namespace gy
