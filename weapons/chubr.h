#pragma once
// The rider figure: a jointed figure of rigid bodies sitting in the machine. In the editor it
// holds its pose and collides with nothing; when play starts its torso is fixed to the machine's
// root body and the rest hangs on it as a ragdoll. A hard hit on the machine throws it out limp.
#include <vector>

#include "platform/core/component.h"

namespace gy {

class Collider;
class FixedJoint;
class RigidBody;

struct chubr : ComponentOf<chubr> {
  GY_COMPONENT_NAME("chubr")
  // The hold of the torso on the machine: a knock stronger than this throws the rider [N].
  float hold_force = 4000;

  std::vector<RigidBody*> bodyes;  // every body of the figure, its own included
  std::vector<Collider*> colls;    // every collider of the figure
  FixedJoint* joint = nullptr;     // on the torso, holding the figure to the machine
  bool thrown = false;             // let go of the machine

  static void handlers(Handlers<chubr>& h);
  void fields(FieldVisitor& f) override { f("hold_force", hold_force); }
  void on_create() override;
  void NewParent();
  // A hard impact knocked the machine's blocks around here: the rider lets go and flies.
  void UnParent(Vec3 impulse);

  // Whether the torso is still held to the machine.
  bool seated() const;
  RigidBody* torso() const;
};

}  // namespace gy
