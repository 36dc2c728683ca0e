#pragma once
// Chickens and their flock. The flock controller keeps its flock up to size, filling it only while
// the player is more than 100 units away and hiding it until the player comes back. A chicken
// wanders between the flock's points, clucking, and pays money when it is killed.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "world/dice.h"

namespace gy {

class NavigationAgent;
struct Animation;
struct AudioSource;

struct chiken_controller : ComponentOf<chiken_controller> {
  GY_COMPONENT_NAME("chiken_controller")
  std::vector<ObjRef> points;  // the controller and everything below it
  ObjRef player;
  float dist = 0;
  ObjRef chiken;
  ObjRef gold_chiken;
  int max_chikens = 6;
  int chiken_count = 0;
  bool can_check = true;
  ObjRef temp;
  ObjRef chikens;              // the container the flock lives under
  float reach = 100;           // the flock shows within this distance of the player

  void fields(FieldVisitor& f) override {
    f("chiken", chiken);
    f("gold_chiken", gold_chiken);
    f("max_chikens", max_chikens);
    f("chikens", chikens);
    f("reach", reach);
  }
  static void handlers(Handlers<chiken_controller>& h);

  void on_create() override;
  void update(float dt) override;
  void ChikenDead();

 private:
  Routine filling();
  Dice dice_;
};

struct chiken : ComponentOf<chiken> {
  GY_COMPONENT_NAME("chiken")
  NavigationAgent* agent = nullptr;
  int energy = 10;
  ObjRef chiken_manager;
  std::vector<ObjRef> points;
  ObjRef blood_fontain;
  Animation* anim = nullptr;
  int money = 5;
  AudioSource* aud = nullptr;
  std::vector<std::string> ide_souds;
  std::string dead_sound;

  void fields(FieldVisitor& f) override {
    f("energy", energy);
    f("blood_fontain", blood_fontain);
    f("money", money);
    f("ide_souds", ide_souds);
    f("dead_sound", dead_sound);
  }
  static void handlers(Handlers<chiken>& h);

  void on_create() override;
  void update(float dt) override;
  void GetMama(SceneObject* manager);
  void GetPoints(const Arg& list);
  void AddDamage(int d);
  void Dead();

  // "chiken" or "gold_chiken": the template it was made from, as the state report counts it.
  const std::string& kind() const { return kind_; }
  bool dying() const { return dying_; }

 private:
  Routine wandering();
  Routine death_sound();
  Dice dice_;
  std::string kind_;
  bool dying_ = false;
};

}  // namespace gy
