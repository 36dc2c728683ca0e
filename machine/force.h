#pragma once
// The thruster `force`: while the fire control (or its control button) is held it pushes the body
// it stands on along its nozzle "turbina", at the flame "part" in the nozzle's mouth, and the
// flame burns. At assembly the nozzle moves under the block's top-most ancestor so that it moves
// with the body it pushes; a thruster whose nozzle is gone removes itself. Smoke "smoke" trails
// the flame; it is switched off in the editor, so it is none of the machine's saved objects.
#include "platform/core/component.h"

namespace gy {

class ParticleSystem;
class RigidBody;

struct force : ComponentOf<force> {
  GY_COMPONENT_NAME("force")
  float fly_force = 20;         // thrust [N]
  bool can_fire = true;         // thrust allowed
  bool custon_control = false;  // bound to a control button

  bool fly = false;     // thrust on
  ObjRef turbina;       // the nozzle, found on creation; thrust points along its back direction
  ObjRef part;          // the flame below the nozzle, the point of thrust
  ObjRef smoke;         // the smoke below the nozzle (may be absent)
  ObjRef real_parent;   // the top-most ancestor at assembly; thrust stops once it is gone

  static void handlers(Handlers<force>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void fixed_update(float dt) override;
  void update(float dt) override;

  void NewParent();
  void fire(bool on);
  void fireEnd(bool on);
  void custom(bool on);
  void custom_go(int v);

  RigidBody* body() const;
  ParticleSystem* flame() const;
  ParticleSystem* smoke_trail() const;
};

}  // namespace gy
