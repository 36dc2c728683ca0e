#pragma once
// A lightning gun block. Every 3 s it looks for something tagged "enemy" within its range, shows
// a jagged, flickering arc to it for 0.1 s and kills it ("ElectroDead"). Bound to a control
// button it stays quiet by itself and zaps when the button is pressed, at most once every 3 s.
#include <random>
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct AudioSource;
struct LineRenderer;

struct electro : ComponentOf<electro> {
  GY_COMPONENT_NAME("electro")
  static constexpr double kArcTime = 0.1;   // [s] the arc is shown before the target dies
  static constexpr double kRecharge = 3;    // [s] between zaps
  static constexpr float kAimHeight = 1.5f; // [units] the arc ends this far above the target's position
  static constexpr float kArrive = 0.5f;    // [units] the arc stops this close to its end
  // A bound on the arc's points, so settings that never reach the target cannot hang a frame.
  static constexpr int kMaxArcPoints = 4096;
  static constexpr double kSparksLife = 1.5;  // [s]

  // ---- configured ----
  float shoot_dist = 10;     // [units] range
  float arcLength = 2;       // [units] the arc's shortest leg is arcLength, its longest arcLength * arcVariation
  float arcVariation = 2;
  float inaccuracy = 1;      // how far each leg strays from the straight way

  // ---- working state ----
  std::vector<ObjRef> enemys;   // the last list of "enemy"-tagged objects
  ObjRef target;
  LineRenderer* LR = nullptr;   // the arc, on the child "mouth"
  AudioSource* aud = nullptr;   // the zap, on the child "mouth"
  bool can = false;             // the arc is shown
  bool custom_can = true;       // a button shot may start
  bool custom_control = false;  // bound to a control button
  int zaps = 0;                 // "ElectroDead" messages sent (for reports and tests)
  ObjRef sparks;                // effect template spawned where the arc strikes (configured)
  ObjRef tally;                 // the scene's weapon tally, if any

  static void handlers(Handlers<electro>& h);
  void fields(FieldVisitor& f) override {
    f("shoot_dist", shoot_dist);
    f("arcLength", arcLength);
    f("arcVariation", arcVariation);
    f("inaccuracy", inaccuracy);
    f("sparks", sparks);
  }
  void on_create() override;
  void update(float dt) override;
  void custom(bool on);
  void custom_go(int i);

  // Where the arc starts: the mouth of the gun, or the block itself without one.
  Vec3 arc_start() const;

 private:
  void search();
  Routine watch();
  Routine button_shot(int i);
  Routine zap();
  void build_arc();
  float uniform(float lo, float hi);
  std::mt19937 rng_{0x7e51a};
};

}  // namespace gy
