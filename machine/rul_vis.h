#pragma once
// The hinge block `rul_vis`: one moving part "owheel" on a motor hinge to the body the block
// stands on, turned one way while "go" is held and the other while "go_back" is, whatever way the
// block faces (a swinging door, a flipper, a tipping bed). Its base "Cube" stays on the machine.
#include "machine/drive_block.h"
#include "platform/core/component.h"

namespace gy {

class HingeJoint;

struct rul_vis : ComponentOf<rul_vis>, DriveBlockState, HingeLimits {
  GY_COMPONENT_NAME("rul_vis")
  float force = 20000;
  float speed = 50;     // [deg/s]
  float ang_speed = 7;  // [rad/s]
  Vec3 axies{1, 0, 0};  // hinge axis in the moving part's frame
  HingeMotorState motor{0, 20000};

  ObjRef owheel;  // the moving part, once detached
  HingeJoint* hinge() const;

  static void handlers(Handlers<rul_vis>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;

  void NewParent();
  void go(bool on);
  void go_back(bool on);
};

}  // namespace gy
