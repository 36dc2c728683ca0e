#pragma once
// A goblin: picks a block of the player's machine as its target, waits until the machine comes
// near, then walks or runs after it over the navigation mesh and strikes it, or, as an archer,
// shoots arrows at it. It dies from the player's weapons in one of several ways, each with its
// own remains; every death pays its reward once and tells its spawner, which sends another.
//
// States: "waiting" -> "hunt" <-> "attak"; "runing" while it burns; "dead" at the end.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "world/dice.h"

namespace gy {

class NavigationAgent;
struct Animation;
struct AudioSource;
struct ParticleSystem;
class Collider;

struct ai : ComponentOf<ai> {
  GY_COMPONENT_NAME("ai")
  std::string state = "waiting";
  float dist = 0;              // to the target, world units
  float attak_dist = 30;       // starts hunting when the target is nearer, world units
  int energy = 1;
  ObjRef player;               // the target: a block of the machine, or the machine
  ObjRef hit;                  // the object of the collider the last reach test touched
  NavigationAgent* agent = nullptr;
  Animation* anim = nullptr;
  float ag_speed = 2;          // world units per second
  Collider* coll = nullptr;
  Vec3 temp_vec{0};
  std::string walk_run = "run";
  int rnd = 0;
  std::string cur_clip;
  bool can_attack = true;
  bool can_attack_ing = true;
  bool spear_man = false;
  bool luchnik = false;
  float luchnik_attak_dist = 30;
  ObjRef strela;
  ObjRef blood_fontain;
  ObjRef goblin_parts;
  ObjRef goblin_halfs;
  ObjRef molnia_dead;
  ObjRef cold_dead;
  ObjRef respawner;
  ParticleSystem* emiter = nullptr;
  Vec3 runing_pos{0};
  bool can_hit = true;
  AudioSource* aud = nullptr;
  std::vector<std::string> hits;   // blow sounds
  std::vector<std::string> deads;  // death cries
  std::string goblin_flame;        // cry when set on fire
  std::string goblin_small;        // sound of the shrinking death
  int money = 0;

  void fields(FieldVisitor& f) override;
  static void handlers(Handlers<ai>& h);

  void on_create() override;
  void update(float dt) override;

  // Messages.
  void AddDamage(int d);
  void DeadLite();
  void DeadOnParts();
  void DeadOnHalfs();
  void ElectroDead();
  void ClodDead();
  void Flame();
  void DeadSmall();
  void destr();

  // What the state report calls this goblin's kind: "goblin", "spear_man" or "archer".
  std::string_view kind() const;

 private:
  void choose_target();
  void attack_step();
  bool reach_test(float distance);  // sweeps for a body ahead; keeps what it touched in `hit`
  void face(Vec3 target);
  bool begin_death();  // false when already dead; else "dead" from now on
  void pay();
  void send_blood();
  void report_death();
  void stop_agent(bool remove);
  void die_into(const ObjRef& remains, bool with_rotation);
  void play_one_shot(const std::string& clip, float volume = 1);
  Vec3 run_target() const;  // runing_pos, or the nearest reachable point towards it
  Routine sinking();
  Routine burning();
  Routine shrinking();
  Dice dice_;
};

}  // namespace gy
