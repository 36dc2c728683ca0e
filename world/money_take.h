#pragma once
// Money lying in the world: a coin (`money_take`, marked `moneta`) pays its value once to
// whatever physics object touches it first; the scatterer (`money_picker`) drops coins on the
// ground at random when the world starts; the counter (`add_money`, the interface object
// "controls/money") shows each gain counting up with a coin sound.
#include <cstdint>
#include <random>

#include "platform/core/component.h"

namespace gy {

struct Animator;
struct AudioSource;
namespace ui {
struct Text;
}

struct money_take : ComponentOf<money_take> {
  GY_COMPONENT_NAME("money_take")
  ObjRef main_cam;  // found on creation
  int money = 1;    // configured: the coin's value
  bool can = true;  // not yet collected

  void fields(FieldVisitor& f) override { f("money", money); }
  void on_create() override;
  void on_trigger_enter(SceneObject* other) override;
};

// Marks an object as a coin.
struct moneta : ComponentOf<moneta> {
  GY_COMPONENT_NAME("moneta")
};

struct money_picker : ComponentOf<money_picker> {
  GY_COMPONENT_NAME("money_picker")
  ObjRef money;            // configured: the coin template
  int count = 0;           // configured: coins to drop
  // Configured: the disc around the world's origin the coins fall on [units], and the seed of the
  // draw (the same world every visit, so a route can be learnt and tests repeat).
  float radius = 3500;
  int seed = 1;

  static constexpr float kRayLength = 2000;  // down from the scatterer's height [units]
  static constexpr float kLift = 1.7f;       // a coin floats this far above the ground [units]

  int spawned = 0;  // coins placed

  void fields(FieldVisitor& f) override {
    f("money", money);
    f("count", count);
    f("radius", radius);
    f("seed", seed);
  }
  void on_create() override;
};

struct add_money : ComponentOf<add_money> {
  GY_COMPONENT_NAME("add_money")
  Animator* anim = nullptr;   // its bool "add" shows the counter
  int moneys = 0;             // shown so far
  int moneys_to_add = 0;      // to count up to
  float sec = 0;              // gathered towards the next unit [s]
  float range = 1;            // configured: seconds per unit
  ui::Text* txt = nullptr;    // the child "Text"
  bool can_zero = false;      // a count is under way
  AudioSource* aud = nullptr; // its clip is the coin sound

  static void handlers(Handlers<add_money>& h);
  void fields(FieldVisitor& f) override { f("range", range); }
  void on_create() override;
  void AddMoney(int m);
  void update(float dt) override;
};

}  // namespace gy
