#pragma once
// On a child collider of a destructible object: a hit on the child reaches the parent's main
// component, so every part of a compound castle or house takes the player's shots.
#include "platform/core/component.h"

namespace gy {

struct mess_trans : ComponentOf<mess_trans> {
  GY_COMPONENT_NAME("mess_trans")
  static void handlers(Handlers<mess_trans>& h);
  void AddDamage(int m);
};

}  // namespace gy
