#pragma once
// A shooting target: the first hit pays 1 and lets it fall apart under its own weight; later
// hits do nothing.
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct RigidBody;
class Collider;

struct mishen : ComponentOf<mishen> {
  GY_COMPONENT_NAME("mishen")
  std::vector<RigidBody*> bodies;  // every body of the target, its own included; kinematic until hit
  Collider* coll = nullptr;        // its own
  bool des = false;                // already hit
  int money = 1;                   // the reward, always 1

  static void handlers(Handlers<mishen>& h);
  void on_create() override;
  void AddDamage(int);
};

}  // namespace gy
