/*
 * Adds a block's mass to the body at the top of its tree when play starts, then points the
 * mechanisms recorded on the block to that body.
 */
#include "model/catalogue/menu_image.h"

#include "model/lang/localise.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void obj_tupe::handlers(Handlers<obj_tupe>& h) {
  h.on("NewParent", &obj_tupe::NewParent);
  h.on("HaveWheel", &obj_tupe::HaveWheel);
}

void obj_tupe::NewParent() {
  RigidBody* body = obj().top()->get<RigidBody>();
  if (!body) return;
  body->mass += newMass;
  // Mechanisms that stood on this block follow it to its new body.
  for (auto& w : objects_wheels)
    if (w) w->broadcast("NewConnectedBody", body->object());
}

// Must arrive before NewParent for the mechanism to be told of the body; one reported twice is
// also told twice.
void obj_tupe::HaveWheel(SceneObject* mechanism) {
  if (mechanism) objects_wheels.push_back(ObjRef(mechanism));
}

void register_model_components(ComponentRegistry& r) {
  register_component<menu_image>(r);
  register_component<obj_tupe>(r);
  register_component<localise>(r);
}

}  // namespace gy
