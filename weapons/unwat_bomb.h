#pragma once
// A bomb. Terrain and scenery leave it be; the first touch of anything with a rigid body (a wheel
// rolling onto it, an enemy running into it) sets it off: that thing takes "Damage" 20 and is
// thrown away, a splash and a bang appear where the bomb was, and the bomb is gone.
#include "platform/core/component.h"

namespace gy {

struct unwat_bomb : ComponentOf<unwat_bomb> {
  GY_COMPONENT_NAME("unwat_bomb")
  static constexpr int kDamage = 20;
  static constexpr double kEffectLife = 4;  // [s] the splash and the sound stay

  float force = 500;   // explosion force [N]
  float radius = 5;    // [units]
  ObjRef splash;       // effect template
  ObjRef sound;        // sound object template
  bool exploded = false;

  void fields(FieldVisitor& f) override {
    f("force", force);
    f("radius", radius);
    f("splash", splash);
    f("sound", sound);
  }
  void on_collision_enter(const Contact& c) override;
};

}  // namespace gy
