#include "weapons/knife.h"

#include "platform/core/scene_object.h"
#include "platform/physics/contact.h"
#include "weapons/messages.h"

namespace gy {

void knife::on_collision_enter(const Contact& c) {
  // The contact's points are this touch's: the object is read afresh for each, as it may be
  // removed by the first message's answer.
  ObjRef other(c.other);
  for (size_t i = 0; i < c.points.size(); ++i) {
    if (!other) return;
    other->send(msg::Cut);
    ++cuts;
  }
}

}  // namespace gy
