/*
 * Gathers the bodies and collider on creation; the first hit message then pays, counts the hit,
 * removes the collider and frees the bodies, whatever the damage.
 */
#include "world/mishen.h"

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "world/messages.h"
#include "world/rewards.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {

void mishen::handlers(Handlers<mishen>& h) { h.on(msg::HitByShot, &mishen::AddDamage); }

void mishen::on_create() {
  bodies = obj().get_all_in_children<RigidBody>(true);
  coll = obj().get<Collider>();
}

void mishen::AddDamage(int) {
  if (des) return;
  // Set before the reward goes out, so a hit arriving during this call is ignored too.
  des = true;
  pay_reward(scene(), money);
  world_tally::count(scene(), deed::TargetsHit);
  if (coll) obj().remove_component(coll);
  coll = nullptr;
  // A push too small to throw anything: it only starts the tipping.
  const Vec3 at = obj().position();
  for (RigidBody* b : bodies) {
    // Kinematic bodies do not respond to forces, so this must precede the push.
    b->is_kinematic = false;
    b->wake_up();
    b->add_explosion_force(1, at, 1);
  }
}

}  // namespace gy
