#pragma once
// Remains that clean up after themselves. Debris (`coll_destroy`) is thrown off where it was made
// and vanishes 5 s later; a timed remover (`time_destrucor`) lets remains lie for `timer` seconds,
// then drops them through the ground (or, for lightning remains, blows them away as dust).
#include "platform/core/component.h"

namespace gy {

class Collider;

struct coll_destroy : ComponentOf<coll_destroy> {
  GY_COMPONENT_NAME("coll_destroy")
  void on_create() override;
};

struct time_destrucor : ComponentOf<time_destrucor> {
  GY_COMPONENT_NAME("time_destrucor")
  float timer = 1;        // seconds before it acts
  Collider* col = nullptr;
  bool molnia = false;    // lightning remains: they turn to dust
  ObjRef dust;

  void fields(FieldVisitor& f) override {
    f("timer", timer);
    f("molnia", molnia);
    f("dust", dust);
  }
  void on_create() override;

 private:
  Routine act();
};

}  // namespace gy
