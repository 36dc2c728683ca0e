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
  // The hold of the torso on the machine: a pull stronger than this throws the rider [N].
  float hold_force = 4000;
  // A change of the machine's speed within one physics tick that throws the rider out [units/s]
  // (a crash, a hard landing: driving and bumps change it by far less).
  float throw_speed = 8;
  static constexpr float kPop = 0.3f;  // upward speed a knock gives the thrown rider, per unit of knock

  std::vector<RigidBody*> bodyes;  // every body of the figure, its own included
  std::vector<Collider*> colls;    // every collider of the figure
  FixedJoint* joint = nullptr;     // on the torso, holding the figure to the machine
  bool thrown = false;             // let go of the machine

  static void handlers(Handlers<chubr>& h);
  void fields(FieldVisitor& f) override {
    f("hold_force", hold_force);
    f("throw_speed", throw_speed);
  }
  void on_create() override;
  void NewParent();
  // A hard impact knocked the machine's blocks around here: the rider lets go and flies.
  void UnParent(Vec3 impulse);
  void fixed_update(float dt) override;

  // Whether the torso is still held to the machine.
  bool seated() const;
  RigidBody* torso() const;

 private:
  // Lets go of the machine; every body of the figure flies on at `v`.
  void throw_out(Vec3 v);
  RigidBody* machine_ = nullptr;
  Vec3 machine_velocity_{0};
  bool have_velocity_ = false;
};

}  // namespace gy
