#pragma once
// Puts a target dummy on the ground before the machine, facing it, on "PlaceTarget" (float: how
// far ahead; 0 or none: `distance`): for scripted playthroughs, tests and anyone who wants a
// target where the machine stands. It sits on the scene's weapons object.
#include "platform/core/component.h"

namespace gy {

struct target_placer : ComponentOf<target_placer> {
  GY_COMPONENT_NAME("target_placer")
  ObjRef dummy;          // the target dummy template (configured)
  float distance = 8;    // [units] ahead of the machine (configured)

  static void handlers(Handlers<target_placer>& h);
  void fields(FieldVisitor& f) override {
    f("dummy", dummy);
    f("distance", distance);
  }
  // The dummy placed, or null without a machine or a template.
  SceneObject* place(float ahead);
  void PlaceTarget(float ahead) { place(ahead); }
};

}  // namespace gy
