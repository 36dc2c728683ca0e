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
  machine_ = obj().top()->get<RigidBody>();
  have_velocity_ = false;
  if (joint) {
    joint->connected_body = obj().top();
    joint->break_force = hold_force;
    joint->enabled = true;
  }
}

void chubr::UnParent(Vec3 impulse) {
  if (!seated()) return;
  throw_out(machine_ ? machine_velocity_ : Vec3(0));
  if (RigidBody* b = torso()) b->add_force(impulse, ForceMode::Impulse);
}

void chubr::fixed_update(float) {
  if (!machine_ || !seated()) return;
  // The figure's bodies are stopped with the machine by the hold: what the machine was doing a
  // tick ago is what the rider goes on doing when thrown.
  const Vec3 v = machine_->velocity();
  const float knock = glm::length(v - machine_velocity_);
  if (have_velocity_ && knock > throw_speed) {
    // Flung on as the machine went, and popped up out of the seat by the knock.
    throw_out(machine_velocity_ + Vec3(0, kPop * knock, 0));
    return;
  }
  machine_velocity_ = v;
  have_velocity_ = true;
}

void chubr::throw_out(Vec3 v) {
  thrown = true;
  if (joint) joint->enabled = false;
  for (RigidBody* b : bodyes) b->set_velocity(v);
}

RigidBody* chubr::torso() const { return joint ? joint->object()->get<RigidBody>() : nullptr; }

bool chubr::seated() const { return joint && joint->enabled && !joint->is_broken() && !thrown; }

}  // namespace gy
