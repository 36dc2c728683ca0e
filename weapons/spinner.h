#pragma once
// The drawn blade of a saw or a drill: it turns about its up axis once the machine is assembled
// and stands still in the editor. Only the picture turns: the cutting part's collider stays put,
// so the machine's compound body is not rebuilt every tick.
#include "platform/core/component.h"

namespace gy {

struct spinner : ComponentOf<spinner> {
  GY_COMPONENT_NAME("spinner")
  float speed = 720;     // configured [degrees/s] about the local up axis
  bool turning = false;  // set by the switch into play
  Quat rest = identity_quat();  // the pose it turns from, taken when it starts
  float angle = 0;              // [degrees], kept within a turn

  static void handlers(Handlers<spinner>& h);
  void fields(FieldVisitor& f) override { f("speed", speed); }
  void NewParent();
  void update(float dt) override;
};

}  // namespace gy
