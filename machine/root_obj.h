#pragma once
// The root body's side of damage: when the machine hits scenery hard, every block near the point
// of impact is knocked off and pushed away from it, tumbling, in a cloud of dust with a thud and a
// puff of each nearest block's own dust. Once per half second at most, and never while the player
// has immortality on. It also counts the joints of the machine that gave way.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

class RigidBody;

struct root_obj : ComponentOf<root_obj> {
  GY_COMPONENT_NAME("root_obj")
  static constexpr float kBreakRadius = 5;      // [units] around the point of impact
  // The push a knocked-off block gets [N s, about units/s for a block of 1 kg]: strongest at the
  // point of impact, falling off toward the edge of the break radius, mostly outward along the
  // ground. Pushed harder the farther they were, blocks flew across the meadow like a blast.
  static constexpr float kPushNear = 4, kPushFar = 1;
  static constexpr int kPuffs = 6;              // blocks nearest the impact that puff their own dust
  static constexpr double kRearm = 0.5;         // [s] between two impacts that break
  static constexpr double kEffectLife = 4;      // [s] the crash effect stays

  // The push for a block at `block` after an impact at `point`.
  static Vec3 push(Vec3 block, Vec3 point);

  float min_hit_force = 40;  // [units/s] relative speed above which an impact breaks blocks off
  bool can_big_hit = true;   // armed; false for a moment after an impact
  bool can_collision = true; // impacts break blocks off at all (false: immortality is on)
  ObjRef body;               // the object of the root body, once assembled
  ObjRef crash_effect;       // template of the cloud and thud at the point of an impact that breaks

  // What happened in this play, for the state report.
  int impacts = 0;           // impacts that broke blocks off
  Vec3 last_impact{0};       // where the last of them hit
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
