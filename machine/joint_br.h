#pragma once
// On a breakable joint: tells the machine's root how hard the joint was loaded when it gave way.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

struct joint_br : ComponentOf<joint_br> {
  GY_COMPONENT_NAME("joint_br")
  static constexpr float kLight = 5000, kHeavy = 10000;  // break force bounds of the two reports

  ObjRef root;  // the machine's root object

  void on_create() override;
  void on_joint_break(float force) override;
};

}  // namespace gy
