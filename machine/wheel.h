#pragma once
// The plain wheel block `wheel`: at the start of play its moving part "owheel" is detached with a
// body of its own and hinged, colliding, to the body the block stands on; "go" and "go_back"
// drive it, and an undriven wheel rolls freely. Its facing (`direct`) comes from the world
// direction of `face_axis` (wheels, whose axle is their up axis, face along the axle).
// A hub with `lift_controls` (a propeller) that looks up or down ("lockal") lifts the machine:
// it answers the rising and lowering controls instead of the drive controls. Bound to a control
// button, a wheel turns only with it: pressed it drives as "go" would (as "go_back" in the other
// direction), and a rotor climbs (sinks). Once started it works
// its own throttle from the body's vertical speed: Up climbs, Down sinks, and let go it holds the
// height it was left at. Every lifting hub on one body reads the same body, so a pair of opposite
// hands turns equally fast and their twists cancel.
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
  bool lift_controls = false;
  float lift_speed = 0;      // [deg/s] a lifting hub's top speed (0: `speed`)
  float lift_force = 100;    // a lifting hub's motor force
  float climb_rate = 2.5f;   // [units/s] the vertical speed Up asks for
  float sink_rate = 1.5f;    // [units/s] the sinking speed Down asks for
  float lift_sign = 1;       // +1 looking up, -1 looking down
  bool lift_started = false;
  bool raising = false, lowering = false;
  float throttle = 0;        // share of `speed` the lifting hub turns at, worked out each physics tick
  float hold_height = 0;     // the body's height held while neither Up nor Down is pressed
  bool custon_control = false;  // bound to a control button: the drive controls leave it alone
  float levelling = 0;       // [N m per radian of tilt] a started lifting hub's pull toward upright
  HingeMotorState motor{0, 0};

  HingeJoint* hinge() const;

  static void handlers(Handlers<wheel>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;
  void fixed_update(float dt) override;

  void detect_facing();
  void NewParent();
  void go(bool on);
  void go_back(bool on);
  void fun_up(bool on);
  void fun_down(bool on);
  void custom(bool on);
  void custom_go(int v);
  bool lifts() const { return lift_controls && direct == "lockal"; }
  void set_lift();
  // The lifting hub's throttle for one physics tick of `dt` seconds.
  void steer_lift(float dt);
  void hold_here();

 private:
  float base_throttle_ = 0;  // the governor's integrated throttle
};

}  // namespace gy
