#include "weapons/chubr.h"

#include "model/catalogue/messages.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/rigid_body.h"
#include "weapons/messages.h"

namespace gy {

void chubr::handlers(Handlers<chubr>& h) {
  h.on(msg::Assemble, &chubr::NewParent);
  h.on(msg::KnockedOff, &chubr::UnParent);
}

void chubr::on_create() {
  bodyes = obj().get_all_in_children<RigidBody>(true);
  colls = obj().get_all_in_children<Collider>(true);
  for (Collider* c : colls)
    if (c->object() != object()) c->enabled = false;
  if (SceneObject* t = obj().find(part::RiderTorso)) joint = t->get<FixedJoint>();
  // Held by nothing until play: a joint to the world would pin the figure where it was built.
  if (joint) joint->enabled = false;
  for (RigidBody* b : bodyes) b->is_kinematic = true;
}

void chubr::NewParent() {
  for (Collider* c : colls) c->enabled = true;
  for (RigidBody* b : bodyes) b->is_kinematic = false;
  if (joint) {
    joint->connected_body = obj().top();
    joint->break_force = hold_force;
    joint->enabled = true;
  }
}

void chubr::UnParent(Vec3 impulse) {
  if (thrown || !joint || !joint->enabled) return;
  thrown = true;
  joint->enabled = false;
  if (RigidBody* b = torso()) b->add_force(impulse, ForceMode::Impulse);
}

RigidBody* chubr::torso() const { return joint ? joint->object()->get<RigidBody>() : nullptr; }

bool chubr::seated() const { return joint && joint->enabled && !joint->is_broken() && !thrown; }

}  // namespace gy
