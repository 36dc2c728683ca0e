#pragma once
// A wooden house: blown apart into its pieces (under "des") when the player's shots use its
// energy up, or burnt down 7 s after a flame sets it alight; either way it pays its reward.
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct ParticleSystem;
struct RigidBody;
struct AudioSource;

struct wood_house : ComponentOf<wood_house> {
  GY_COMPONENT_NAME("wood_house")
  int energy = 2;                  // configured: hit points
  int money = 10;                  // configured: reward
  ParticleSystem* emitter = nullptr;  // the fire, the child "fire"
  ObjRef home_fractured;           // the child "des": the pieces, inactive until the collapse
  std::vector<RigidBody*> bodies;  // the pieces' bodies
  AudioSource* aud = nullptr;      // its clip is the burning sound
  // Working state: the house has fallen. Two fatal messages in one frame (a flame's timer and a
  // shot, two shots) would otherwise pay twice for one house.
  bool fallen = false;

  static constexpr float kBurnTime = 7;  // from catching fire to falling down [s]
  static constexpr int kFlameParticles = 50;
  static constexpr float kBlast = 500, kBlastRadius = 500;

  static void handlers(Handlers<wood_house>& h);
  void fields(FieldVisitor& f) override {
    f("energy", energy);
    f("money", money);
  }
  void on_create() override;
  void Flame();
  void AddDamage(int d);
  void DeadLite() { collapse(false); }
  void DeadOnHalfs() { collapse(false); }
  void DeadOnParts() { collapse(false); }
  bool burning() const;

 private:
  void collapse(bool blast);
  Routine burn();
};

}  // namespace gy
