#pragma once
// A world piece held by joints (a fence board, a sign) that breaks loose the first time the
// machine crashes hard next to it; it then moves freely.
#include "platform/core/component.h"

namespace gy {

struct DamageHit : ComponentOf<DamageHit> {
  GY_COMPONENT_NAME("DamageHit")
  bool allready_dam = false;  // already broken loose

  static void handlers(Handlers<DamageHit>& h);
  void UnParent(Vec3);
};

// A marker that holds a block kind; nothing reads it at run time.
struct box : ComponentOf<box> {
  GY_COMPONENT_NAME("box")
  int tupe = 0;  // an el_tupe value
  void fields(FieldVisitor& f) override { f("tupe", tupe); }
};

}  // namespace gy
