#pragma once
// The speed limiter `root_body_fly`: each frame tick it caps each component of its own body's
// velocity at 100 units a second either way, so no push (thrusters, wings, fans) can fling the
// machine out of the world.
#include "platform/core/component.h"

namespace gy {

struct root_body_fly : ComponentOf<root_body_fly> {
  GY_COMPONENT_NAME("root_body_fly")
  static constexpr float kMaxSpeed = 100;  // [units/s] per axis

  void update(float dt) override;
};

}  // namespace gy
