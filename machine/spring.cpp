/*
 * Holds a plate to the body beneath it by a joint that slides along one axis, and scales a coil to
 * fill the gap. on_create has to find the children first, because assembly takes the plate out of
 * the tree that find_child searches. While no joint exists, update keeps the coil at the scale
 * recorded at creation.
 */
#include "machine/spring.h"

#include "machine/assembly.h"
#include "machine/drive_block.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void spring::handlers(Handlers<spring>& h) { h.on(msg::Assemble, &spring::NewParent); }

void spring::fields(FieldVisitor& f) {
  f("spring_st", spring_st);
  f("spring_damp", spring_damp);
  f("spring_dist", spring_dist);
}

void spring::on_create() {
  SceneObject& self = obj();
  spr = find_child(self, part::Spring);
  owheel = find_child(self, part::MovingPart);
  cube = find_child(self, part::Cube);
  if (spr) spr_scale = spr->local_scale();
}

ConfigurableJoint* spring::joint() const { return owheel ? owheel->get<ConfigurableJoint>() : nullptr; }
RigidBody* spring::body() const { return owheel ? owheel->get<RigidBody>() : nullptr; }

float spring::travel() const {
  ConfigurableJoint* j = joint();
  return j ? j->current_position().z : 0;
}

void spring::NewParent() {
  if (!owheel) return;  // a template fault: nothing to assemble
  RigidBody* below = top_body(obj());
  RigidBody* b = owheel->get<RigidBody>();
  // A repeated Assemble reuses the body and joint made the first time. A new body stays kinematic
  // while the joint is set up and the riders attach, so forces cannot move the plate before its
  // release at the end.
  if (!b) {
    b = owheel->add<RigidBody>();
    owheel->set_parent(nullptr, true);
    b->is_kinematic = true;
  }
  ConfigurableJoint* j = owheel->get<ConfigurableJoint>();
  if (!j) j = owheel->add<ConfigurableJoint>();
  j->connected_body = below ? below->object() : nullptr;
  j->axis = {0, 1, 0};
  j->secondary_axis = {1, 0, 0};
  j->anchor = Vec3(0);
  // Only z keeps any freedom, which is why travel() reads z.
  j->x_motion = j->y_motion = JointMotion::Locked;
  j->z_motion = JointMotion::Limited;
  j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  j->linear_limit_spring = {spring_st, spring_damp};
  j->linear_limit = {spring_dist, 1, 0};
  j->enable_collision = false;
  owheel->broadcast(msg::BodyReady);
  owheel->broadcast(msg::Assemble);  // what stands on the plate joins its body
  b->is_kinematic = false;
  b->wake_up();
}

void spring::update(float) {
  if (!spr) return;
  // The z scale equals the distance in units, so a gap of 0.8 gives a scale of 0.8.
  if (joint() && owheel)
    spr->set_local_scale({1, 1, glm::distance(spr->position(), owheel->position())});
  else
    spr->set_local_scale(spr_scale);
}

}  // namespace gy
