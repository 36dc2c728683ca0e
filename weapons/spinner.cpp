#include "weapons/spinner.h"

#include <cmath>

#include "model/catalogue/messages.h"
#include "platform/core/scene_object.h"

namespace gy {

void spinner::handlers(Handlers<spinner>& h) { h.on(msg::Assemble, &spinner::NewParent); }

void spinner::NewParent() {
  if (turning) return;
  turning = true;
  rest = obj().local_rotation();
}

void spinner::update(float dt) {
  if (!turning) return;
  // The angle is kept rather than the rotation multiplied on, so no rounding piles up in play.
  angle = std::fmod(angle + speed * dt, 360.0f);
  obj().set_local_rotation(rest * angle_axis(angle, Vec3(0, 1, 0)));
}

}  // namespace gy
