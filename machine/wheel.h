#pragma once
// The plain wheel block `wheel`: at the start of play its moving part "owheel" is detached with a
// body of its own and hinged, colliding, to the body the block stands on; "go" and "go_back"
// drive it, and an undriven wheel rolls freely. Its facing (`direct`) comes from the world
// direction of `face_axis` (wheels, whose axle is their up axis, face along the axle).
#include <string>

#include "machine/drive_block.h"
#include "platform/core/component.h"

namespace gy {

class HingeJoint;

struct wheel : ComponentOf<wheel>, DriveBlockState {
  GY_COMPONENT_NAME("wheel")
  ObjRef owheel;        // the moving part's object (its body), set at assembly
  Vec3 axis{0, 0, 1};   // hinge axis in the moving part's frame
  float body_mass = 1;
  float speed = 0;      // [deg/s]
  std::string direct = "lockal";
  Vec3 face_axis{0, 0, 1};
  HingeMotorState motor{0, 0};

  HingeJoint* hinge() const;

  static void handlers(Handlers<wheel>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;

  void detect_facing();
  void NewParent();
  void go(bool on);
  void go_back(bool on);
};

}  // namespace gy
