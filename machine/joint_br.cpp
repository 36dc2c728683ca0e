/*
 * Sorts a joint's break force into reports to the machine's root: 7000 sends the light one, 12000
 * the heavy one.
 */
#include "machine/joint_br.h"

#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"

namespace gy {

void joint_br::on_create() { root = scene().find_with_tag(tag::Machine); }

void joint_br::on_joint_break(float force) {
  if (!root) return;
  if (force > kLight && force < kHeavy) root->send(msg::LightJointBreak);
  if (force > kHeavy) root->send(msg::HeavyJointBreak);
}

}  // namespace gy
