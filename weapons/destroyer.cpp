#include "weapons/destroyer.h"

#include "model/catalogue/messages.h"
#include "platform/core/scene.h"
#include "weapons/messages.h"

namespace gy {

void destroyer::handlers(Handlers<destroyer>& h) { h.on(msg::Damage, &destroyer::Damage); }

void destroyer::on_create() { inst_pos = obj().find(part::DustPoint); }

void destroyer::Damage(int d) {
  // Hits that come after the last one, in the same frame, find it already falling apart.
  if (energy <= 0 || obj().removal_pending()) return;
  if (dust) {
    const Vec3 at = inst_pos ? inst_pos->position() : obj().position();
    scene().remove_after(scene().spawn(*dust, at, identity_quat()), kDustLife);
  }
  energy -= d;
  if (energy <= 0) scene().remove(&obj());
}

}  // namespace gy
