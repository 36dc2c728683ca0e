/*
 * Removes an object's joints at the first knock message; a flag makes later ones do nothing.
 */
#include "world/DamageHit.h"

#include "model/catalogue/messages.h"
#include "platform/core/scene_object.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/fixed_joint.h"

namespace gy {

void DamageHit::handlers(Handlers<DamageHit>& h) { h.on(msg::KnockedOff, &DamageHit::UnParent); }

void DamageHit::UnParent(Vec3) {
  if (allready_dam) return;
  allready_dam = true;
  if (auto* j = obj().get<ConfigurableJoint>()) obj().remove_component(j);
  // There may be several fixed joints, so the walk goes on past the first, skipping those already
  // marked dead.
  for (const auto& c : obj().components())
    if (auto* f = dynamic_cast<FixedJoint*>(c.get()); f && !f->dead_) obj().remove_component(f);
}

}  // namespace gy
