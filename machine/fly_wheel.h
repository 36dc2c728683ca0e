#pragma once
// The hover fan `fly_wheel`: each physics tick it looks `dist_to_ground` along its up direction
// and, when the ground is that near, pushes the body it stands on away from it like a damped
// spring, harder the closer it is and less while the body already moves up. The drive controls
// add a small push along the fan's right direction, signed by the way it faces. Open water counts
// as ground: a fan holds its height over the lake as over the meadow.
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace gy {

class RigidBody;

struct fly_wheel : ComponentOf<fly_wheel> {
  GY_COMPONENT_NAME("fly_wheel")
  float dist_to_ground = 2;  // the height it holds, along its up direction
  float force = 10;          // push per unit of height missing [N]
  float dump = 0.5f;         // damping: seconds of vertical speed taken off the height missing

  float real_dist = 0;   // height missing at the last tick
  float body_vel = 0;    // damping term of the last tick
  bool going = false, going_back = false;
  int invert = 0;        // the facing sign
  bool game = false;     // assembled
  ObjRef body;           // the object of the body pushed, taken at assembly
  ObjRef blades;         // the spinning part with the animator
  ObjRef water;          // the water surface (its height is the level), or null

  static void handlers(Handlers<fly_wheel>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void fixed_update(float dt) override;

  void detect_facing();
  void NewParent();
  void go(bool on);
  void go_back(bool on);

 private:
  Routine facing_later();
};

}  // namespace gy
