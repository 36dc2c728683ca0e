#pragma once
// Hinge drive blocks: the plain wheel `wheel` and the general hinge `rull` (drive wheel, lifting
// arm or steering hinge). At the start of play each detaches its moving part "owheel", gives it a
// rigid body and hinges it to the body the block stands on; the drive controls then only set the
// motor state, which every frame tick hands to the hinge.
//
// Which way a block faces decides the sign of "forward". It is read from the world direction of
// `face_axis` (a direction of the block's frame; the block's forward unless the template says
// otherwise: wheels, whose axle is their up axis, face along the axle).
#include <string>

#include "machine/assembly.h"
#include "platform/core/component.h"

namespace gy {

class HingeJoint;
class RigidBody;

struct HingeMotorState {
  float target = 0;  // [deg/s]
  float force = 0;
};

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
  void forward(const char* message, bool on);
  // The target of a facing for forward (+1) or backward (-1) drive.
  float drive_target(int sense) const;
  float turn_target(int sense) const;
};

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

void register_wheel_components(ComponentRegistry& r);

}  // namespace gy
