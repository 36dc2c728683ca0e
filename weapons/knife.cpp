#include "weapons/knife.h"

#include "platform/core/scene.h"
#include "platform/physics/contact.h"
#include "weapons/answering.h"
#include "weapons/messages.h"
#include "weapons/weapon_stats.h"

namespace gy {

void knife::on_create() { tally = weapon_stats::find(scene()); }

void knife::on_collision_enter(const Contact& c) {
  // The contact's points are this touch's: the object is read afresh for each, as it may be
  // removed by the first message's answer.
  ObjRef other(c.other);
  // Only what answers the cut counts as a hit, not the ground a spike scrapes.
  if (!c.points.empty() && other && answers(*other, msg::BladeDeath))
    if (weapon_stats* s = weapon_stats::at(tally)) ++s->hits;
  for (size_t i = 0; i < c.points.size(); ++i) {
    if (!other) return;
    other->send(msg::BladeDeath);
    ++cuts;
  }
}

}  // namespace gy
