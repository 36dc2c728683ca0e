#pragma once
// The general hinge block `rull` (drive wheel, lifting arm or steering hinge). At the start of
// play it detaches its moving part "owheel", gives it a rigid body and hinges it to the body the
// block stands on; the drive controls then only set the motor state, which every frame tick hands
// to the hinge.
//
// Which way the block faces decides the sign of "forward": `invert`, read from the world
// direction of `face_axis` (a direction of the block's frame, its forward unless the template
// says otherwise) by the facing rule of machine/drive_block.h.
#include <string>
#include <string_view>

#include "machine/drive_block.h"
#include "platform/core/component.h"

namespace gy {

class HingeJoint;

struct rull : ComponentOf<rull>, DriveBlockState {
  GY_COMPONENT_NAME("rull")
  float new_mass = 1;
  float force = 20000;
  float speed = 50;     // [deg/s]
  float ang_speed = 7;  // [rad/s]
  Vec3 axies{1, 0, 0};  // hinge axis in the moving part's frame
  // When set, the hinge turns about this direction of the machine's frame instead of `axies`
  // (steering knuckles turn about the machine's vertical however the block is placed).
  Vec3 machine_axies{0};
  bool use_limits = false;
  float min_limit = 0, max_limit = 0;
  std::string invert = "left";
  bool is_wheel = false;
  bool is_fun = false;
  bool custon_control = false;
  Vec3 face_axis{0, 0, 1};
  HingeMotorState motor{0, 20000};

  ObjRef owheel;  // the moving part, once detached
  HingeJoint* hinge() const;

  static void handlers(Handlers<rull>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;

  // Sets `invert` from the block's facing now.
  void detect_facing();
  void NewParent();
  void go(bool on);
  void go_back(bool on);
  void turnleft(bool on);
  void turnright(bool on);
  void fun_up(bool on);
  void fun_down(bool on);
  void custom(bool on);
  void custom_go(int v);

 private:
  Routine facing_later();
  void forward(std::string_view message, bool on);
  // The target of a facing for forward (+1) or backward (-1) drive.
  float drive_target(int sense) const;
  float turn_target(int sense) const;
};

}  // namespace gy
