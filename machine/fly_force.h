#pragma once
// The wing `fly_force`: each physics tick it lifts the body it stands on along its up direction,
// in proportion to the speed of its tracked point and to the angle between its chord (minus its
// right direction) and the way that point moves, measured about its span (its forward
// direction). The steering controls work it as an aileron: its lift is scaled by `rul_value`,
// one sign on each side of the machine, and its flap "zak" turns for show.
#include "platform/core/component.h"

namespace gy {

struct fly_force : ComponentOf<fly_force> {
  GY_COMPONENT_NAME("fly_force")
  float y_lock = 5;               // lift factor
  bool angular = false;           // simple mode: lift grows with speed only
  float angular_force_value = 1;  // lift factor of the simple mode
  float rul_value = 0;            // aileron strength; a wing without it is not steered
  // The air's hold: `drag` against the tracked point's motion across the plate (along up), per
  // unit of that speed, at the point, which damps the machine's pitch and roll; `air_drag`
  // against the point's motion, per unit of speed squared, through the body's centre, which caps
  // the speed a thrust gives.
  float drag = 0, air_drag = 0;

  float rul_force = 1;     // the current aileron factor
  bool rul_direct = false;  // on the machine's left (or facing back)
  float lift_sign = 1;      // simple mode: -1 when the wing was assembled upside down
  ObjRef root_body;         // the object of the body lifted, taken at assembly
  ObjRef zak;               // the flap, turned for show (may be absent)
  ObjRef center;            // the tracked point (may be absent)
  Vec3 real_center{0};      // centre of the own mesh, in the own frame
  Vec3 prev{0}, vel{0};
  Vec3 fwd{0}, right{0}, up{0}, point{0};
  float angle_fire = 0;     // angle of attack [units of 90 degrees]

  static void handlers(Handlers<fly_force>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void fixed_update(float dt) override;

  void NewParent();
  void turnleft(bool on);
  void turnright(bool on);

  // The signed angle, about `span`, from `chord` to the unit direction `motion`, in units of
  // 90 degrees (0 for no motion).
  static float attack_angle(Vec3 span, Vec3 chord, Vec3 motion);

 private:
  void set_flap(float degrees);
};

}  // namespace gy
