#pragma once
// The two-axis mount `for_axis`: a first moving part "fx_body" hinged to the body the block stands
// on, and a second one "fy_body" hinged to the first. "go" and "go_back" turn the first hinge,
// "turnleft" and "turnright" the second, so a turret can both turn and tilt. What is mounted on the
// second part moves with it.
#include "machine/drive_block.h"
#include "platform/core/component.h"

namespace gy {

class HingeJoint;

struct for_axis : ComponentOf<for_axis>, DriveBlockState, HingeLimits {
  GY_COMPONENT_NAME("for_axis")
  static constexpr float kSpeed = 50;     // [deg/s], both hinges
  static constexpr float kForce = 20000;  // both motors
  Vec3 fx_body_axies{0, 1, 0};  // the first hinge's axis in the first part's frame
  Vec3 fy_body_axies{1, 0, 0};  // the second hinge's axis in the second part's frame
  HingeMotorState fx_motor{0, kForce}, fy_motor{0, kForce};

  ObjRef fx_body, fy_body;  // the moving parts, once detached
  HingeJoint* fx_hinge() const;
  HingeJoint* fy_hinge() const;

  static void handlers(Handlers<for_axis>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;

  void NewParent();
  void go(bool on);
  void go_back(bool on);
  void turnleft(bool on);
  void turnright(bool on);
};

}  // namespace gy
