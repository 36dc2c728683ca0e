#include "model/catalogue/obj_tupe.h"

#include "model/catalogue/messages.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void obj_tupe::handlers(Handlers<obj_tupe>& h) {
  h.on(msg::Assemble, &obj_tupe::NewParent);
  h.on(msg::HasMechanism, &obj_tupe::HaveWheel);
}

void obj_tupe::NewParent() {
  RigidBody* body = obj().top()->get<RigidBody>();
  if (!body) return;
  body->mass += newMass;
  // Mechanisms that stood on this block follow it to its new body.
  for (auto& w : objects_wheels)
    if (w) w->broadcast(msg::NewConnectedBody, body->object());
}

void obj_tupe::HaveWheel(SceneObject* mechanism) {
  if (mechanism) objects_wheels.push_back(ObjRef(mechanism));
}

}  // namespace gy
