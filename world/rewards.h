#pragma once
// What the world's objects do when they pay out: one message to the main camera, whose editor
// credits the amount in play.
#include "platform/core/component.h"

namespace gy {

// Sends "AddMoney" with `amount` to the main camera.
void pay_reward(Scene& scene, int amount);

}  // namespace gy
