#pragma once
// The root body's side of damage: when the machine hits scenery hard, every block near the point
// of impact is knocked off, flung away from it. Once per half second at most, and never while the
// player has immortality on. It also counts the joints of the machine that gave way.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

class RigidBody;

struct root_obj : ComponentOf<root_obj> {
  GY_COMPONENT_NAME("root_obj")
  static constexpr float kBreakRadius = 5;      // [units] around the point of impact
  static constexpr float kImpulsePerUnit = 5;   // [N s per unit of distance from the point]
  static constexpr double kRearm = 0.5;         // [s] between two impacts that break
  static constexpr double kEffectLife = 3;      // [s] the crash effect stays

  float min_hit_force = 40;  // [units/s] relative speed above which an impact breaks blocks off
  bool can_big_hit = true;   // armed; false for a moment after an impact
  bool can_collision = true; // impacts break blocks off at all (false: immortality is on)
  ObjRef body;               // the object of the root body, once assembled
  ObjRef crash_effect;       // template of the cloud and thud at the point of an impact that breaks

  // What happened in this play, for the state report.
  int impacts = 0;           // impacts that broke blocks off
  int blocks_at_start = 0;   // the machine's blocks when play began
  int light_breaks = 0, heavy_breaks = 0;

  static void handlers(Handlers<root_obj>& h);
  void fields(FieldVisitor& f) override {
    f("min_hit_force", min_hit_force);
    f("crash_effect", crash_effect);
  }
  void on_create() override;
  void ImmoMess(bool on) { can_collision = on; }
  void NewParent();
  void LiteBreack() { ++light_breaks; }
  void BigBreack() { ++heavy_breaks; }
  void on_collision_enter(const Contact& c) override;

 private:
  Routine break_up(Vec3 point);
};

}  // namespace gy
