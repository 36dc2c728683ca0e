#pragma once
// A flamethrower block. It sweeps a short sphere forward every frame; while something tagged
// "enemy" stays in it (or, bound to a control button, while the button is held) it blows flame,
// and once the flame has burned for its heat-up time it sends its burn message to what it touches
// on every frame. Each burst starts cold: losing the victim or letting go of the button resets it.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace gy {

struct AudioSource;
struct ParticleSystem;

struct flamethrower : ComponentOf<flamethrower> {
  GY_COMPONENT_NAME("flamethrower")
  static constexpr float kReach = 6;          // [units] of the forward sweep
  static constexpr float kAutoRadius = 0.5f;  // [units] the sweep looking for an enemy by itself
  static constexpr float kBoundRadius = 1;    // [units] the sweep while its button is held
  static constexpr float kHeatStep = 0.1f;    // [s] heat gathers in steps of this
  static constexpr int kMaxOwnBlocks = 12;    // parts of its own machine the sweep passes through

  // ---- configured ----
  std::string mess;             // sent to what burns
  float timer = 0;              // [s] heat-up before the first burn message
  std::vector<std::string> sounds;  // clips: start, loop, end

  // ---- working state ----
  float temp_timer = 0;         // [s] gathered towards the next heat step
  float temp_int_time = 0;      // [s] heat gathered, in whole steps
  RaycastHit hit;               // the last sweep's result
  ParticleSystem* emiter = nullptr;  // the flame, on the child "mouth"
  bool looping = false;         // a burst is under way
  AudioSource* aud = nullptr;   // on the child "mouth"
  bool custom_control = false;  // bound to a control button
  bool fire_c = false;          // the bound button is held
  int burns_sent = 0;           // burn messages sent (for reports and tests)
  ObjRef tally;                 // the scene's weapon tally, if any
  ObjRef burned;                // the victim already counted as hit in this burst

  static void handlers(Handlers<flamethrower>& h);
  void fields(FieldVisitor& f) override {
    f("mess", mess);
    f("timer", timer);
    f("sounds", sounds);
  }
  void on_create() override;
  void update(float dt) override;
  void custom(bool on) { custom_control = on; }
  void custom_go(int i);

  // Whether the heat has been reached in this burst.
  bool hot() const { return temp_int_time >= timer - 1e-4f; }

 private:
  // What a sweep of `radius` along the block's forward meets (null: nothing).
  SceneObject* sweep(float radius);
  void burn_step(SceneObject* victim, float dt);
  void end_burst();
  Routine sound_routine();
};

}  // namespace gy
