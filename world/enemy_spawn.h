#pragma once
// A goblin camp's spawner: a trigger zone with hidden spawn points (every mesh below it). While
// the machine is inside the zone it keeps up to 10 goblins alive, sending one every 2.1 s to a
// spawn point within 100 units of the machine and replacing every goblin that dies.
#include <vector>

#include "platform/core/component.h"
#include "world/dice.h"

namespace gy {

struct EnemySpawn : ComponentOf<EnemySpawn> {
  GY_COMPONENT_NAME("EnemySpawn")
  ObjRef inst_effect;           // appearance effect spawned with every goblin
  std::vector<ObjRef> enemys;   // goblin templates to choose from
  int enemys_max = 0;           // 10 while the machine is in the zone, else 0
  int enemys_count = 0;         // goblins alive from this spawner (may reach -1)
  std::vector<ObjRef> spawm_points;
  Vec3 point_pos{0};
  ObjRef enemy_spawn;           // the template chosen last
  bool can_spawn = true;        // no spawn routine is running
  ObjRef player;
  int zone_limit = 10;          // enemys_max while the machine is inside
  float reach = 100;            // spawn points farther from the machine are not used

  void fields(FieldVisitor& f) override {
    f("inst_effect", inst_effect);
    f("enemys", enemys);
    f("enemys_max", enemys_max);
    f("zone_limit", zone_limit);
    f("reach", reach);
  }
  static void handlers(Handlers<EnemySpawn>& h);

  void on_create() override;
  void on_trigger_enter(SceneObject* other) override;
  void on_trigger_exit(SceneObject* other) override;
  void IamDead();
  void StartGame();

 private:
  Routine spawning();
  Dice dice_;
};

}  // namespace gy
