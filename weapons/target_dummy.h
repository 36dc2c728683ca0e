#pragma once
// A target dummy for trying weapons: a straw figure on a post, tagged "enemy" so guns fire at it
// and shots hurt it. Each hit makes it shudder; when its energy is used up it falls over
// backwards, counts as a kill, lies there a few seconds out of the guns' sight, and stands up
// again whole. The deaths a shot names are heard and noted but do not fell it: a dummy takes
// several shots.
#include <string>

#include "platform/core/component.h"

namespace gy {

struct target_dummy : ComponentOf<target_dummy> {
  GY_COMPONENT_NAME("target_dummy")
  static constexpr float kFallSeconds = 0.45f;  // how long falling over (and standing up) takes
  static constexpr float kShudderSeconds = 0.25f;

  int energy = 5;         // hits of 1 it takes before it falls (configured)
  float lie_time = 4;     // seconds it lies before standing up (configured)

  int health = 0;         // what is left of `energy`
  int hits = 0;           // "AddDamage" received, all told
  int damage_taken = 0;
  int deaths_heard = 0;   // death messages received
  std::string last_death; // the last of them
  int falls = 0;          // times it went down
  bool down = false;

  static void handlers(Handlers<target_dummy>& h);
  void fields(FieldVisitor& f) override {
    f("energy", energy);
    f("lie_time", lie_time);
  }
  void on_create() override;
  void AddDamage(int d);
  void ClodDead();
  void DeadLite();
  void DeadOnParts();
  void DeadOnHalfs();
  void DeadSmall();

 private:
  void heard(std::string_view death);
  Routine fall();
  Routine shudder();
  Quat upright_;
  bool shuddering_ = false;
};

}  // namespace gy
