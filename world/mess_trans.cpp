/*
 * Resends a hit's damage unchanged to the direct parent; with no parent the hit is dropped.
 */
#include "world/mess_trans.h"

#include "platform/core/scene_object.h"
#include "world/messages.h"

namespace gy {

void mess_trans::handlers(Handlers<mess_trans>& h) { h.on(msg::HitByShot, &mess_trans::AddDamage); }

void mess_trans::AddDamage(int m) {
  if (SceneObject* p = obj().parent()) p->send(msg::HitByShot, m);
}

}  // namespace gy
