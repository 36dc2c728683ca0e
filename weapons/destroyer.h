#pragma once
// A breakable object of the world (a crate, a barrel, a fence): every hit puffs dust and uses
// its energy up, and when none is left it falls apart.
#include "model/catalogue/menu_image.h"
#include "platform/core/component.h"

namespace gy {

struct destroyer : ComponentOf<destroyer> {
  GY_COMPONENT_NAME("destroyer")
  static constexpr double kDustLife = 3;  // [s] a puff stays

  el_tupe tupe = el_tupe::body;  // its kind; nothing here reads it
  int energy = 1;                // hits of 1 it takes
  ObjRef dust;                   // the puff of each hit
  ObjRef inst_pos;               // the child "inst_pos" where the dust comes out, if any

  static void handlers(Handlers<destroyer>& h);
  void fields(FieldVisitor& f) override {
    f("tupe", tupe);
    f("energy", energy);
    f("dust", dust);
  }
  void on_create() override;
  void Damage(int d);
};

}  // namespace gy
