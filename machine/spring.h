#pragma once
// The `spring` block: a plain suspension. At the start of play its plate "owheel" leaves the tree
// with a body of its own, held to the body the block stands on by a six-axis joint that lets it
// travel a little along one axis against a soft limit; what stands on the plate rides on it. The
// coil "spr" stretches between the block and the plate.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

class ConfigurableJoint;
class RigidBody;

struct spring : ComponentOf<spring> {
  GY_COMPONENT_NAME("spring")
  float spring_st = 2000, spring_damp = 20, spring_dist = 0.01f;

  ObjRef owheel;  // the plate
  ObjRef spr;     // the coil
  ObjRef cube;
  Vec3 spr_scale{1};

  ConfigurableJoint* joint() const;
  RigidBody* body() const;
  // The plate's travel along the joint's free axis [units].
  float travel() const;

  static void handlers(Handlers<spring>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;
  void NewParent();
};

}  // namespace gy
