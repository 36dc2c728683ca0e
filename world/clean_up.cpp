/*
 * Clears away short-lived objects: coll_destroy frees its object from the parent, throws it
 * forward and up and removes it after five seconds, while time_destrucor acts when its timer runs
 * out.
 */
#include "world/clean_up.h"

#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void coll_destroy::on_create() {
  obj().set_parent(nullptr, true);
  if (auto* body = obj().get<RigidBody>())
    body->add_force((obj().forward() + obj().up()) * 10.0f, ForceMode::Impulse);
  scene().remove_after(&obj(), 5);
}

void time_destrucor::on_create() {
  if (!molnia) col = obj().get_in_children<Collider>();
  start_routine(act());
}

Routine time_destrucor::act() {
  co_await wait(timer);
  if (molnia) {
    if (dust) scene().spawn(*dust, obj().position() + Vec3(0, 1.5f, 0), Quat(1, 0, 0, 0));
    scene().remove(&obj());
    co_return;
  }
  // Once this collider is gone, the object stays one more second.
  if (col) col->object()->remove_component(col);
  col = nullptr;
  co_await wait(1);
  scene().remove(&obj());
}

}  // namespace gy
