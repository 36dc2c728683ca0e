#pragma once
// A projectile. One component serves every kind of shot:
//  - the straight bullet flies along its forward axis at `speed` and acts on the first "enemy"
//    its trigger volume meets (anything else it passes through);
//  - a rocket (`wait_cunch`) rides on its launcher until "Lunch", then flies like a bullet with
//    its exhaust burning and is gone after 5 s;
//  - a physics shell (`physics`) is thrown by an impulse and bursts on its first touch, hurting
//    everything within 5 units, the machine that fired it included;
//  - an enemy shot (`enemy`), the castles' cannon ball, hurts the player's machine instead.
#include <string>

#include "platform/core/component.h"

namespace gy {

class RigidBody;
struct ParticleSystem;

struct ice_bullet : ComponentOf<ice_bullet> {
  GY_COMPONENT_NAME("ice_bullet")
  // The impulse that throws a physics shell along its forward axis [N s].
  static constexpr float kShellImpulse = 30;
  // How far a shell's burst reaches [units].
  static constexpr float kBurstRadius = 5;
  // How long a launched rocket flies [s].
  static constexpr double kRocketLife = 5;

  bool col = true;                 // not yet spent
  float speed = 2;                 // flight speed [units/s] (configured)
  std::string dead_mess = "ClodDead";  // the death sent to an enemy a player's shot hits (configured)
  int damage = 1;                  // (configured)
  bool enemy = false;              // an enemy's shot (configured)
  bool need_exp = false;           // a player's shot leaves `explode` where it hits (configured)
  ObjRef explode;                  // the effect left where it hits or bursts (configured)
  bool wait_cunch = false;         // a rocket waiting on its launcher (configured; "Lunch" clears it)
  ParticleSystem* emitter = nullptr;  // a rocket's exhaust: the child "part"
  bool physics = false;            // a physics shell (configured)
  RigidBody* body = nullptr;       // a shell's own rigid body
  // A straight shot that meets nothing it acts on is removed after this long [s]; 0 lets it fly
  // on. Bullets that miss must not pile up in the world (configured).
  float life = 0;

  ObjRef tally;                    // the scene's weapon tally, given by the gun that fired it

  static void handlers(Handlers<ice_bullet>& h);
  void fields(FieldVisitor& f) override {
    f("speed", speed);
    f("dead_mess", dead_mess);
    f("damage", damage);
    f("enemy", enemy);
    f("need_exp", need_exp);
    f("explode", explode);
    f("wait_cunch", wait_cunch);
    f("physics", physics);
    f("life", life);
  }
  void on_create() override;
  void update(float dt) override;
  void on_trigger_enter(SceneObject* other) override;
  void Lunch();

 private:
  void burst();
  void hit_machine(SceneObject* other);
  void hit_enemy(SceneObject* other);
  void leave_effect();
  Routine rocket_life();
};

}  // namespace gy
