#pragma once
// A castle part (a tower, a wall): it takes the player's hits until its energy is used up, then
// bursts into the broken pieces kept under "des" (and those of its cannon's head and barrel),
// pays its reward and tells analytics, once.
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct RigidBody;
class Collider;
struct MeshRenderer;

struct castle_destroyer : ComponentOf<castle_destroyer> {
  GY_COMPONENT_NAME("castle_destroyer")
  int energy = 10;                 // configured: hit points
  std::vector<RigidBody*> bodies;  // the pieces' bodies under "des"
  Collider* col = nullptr;
  MeshRenderer* rend = nullptr;
  ObjRef head_dess[2];             // "head/gun/des" and "head/des", when the part has a head
  int money = 5;                   // configured: reward
  bool des = false;                // already destroyed
  ObjRef analit;                   // the analytics object, if any

  // The push that throws the pieces apart.
  static constexpr float kBlast = 1000, kBlastRadius = 100;

  static void handlers(Handlers<castle_destroyer>& h);
  void fields(FieldVisitor& f) override {
    f("energy", energy);
    f("money", money);
  }
  void on_create() override;
  void AddDamage(int d);
  void destroy_castle();
};

}  // namespace gy
