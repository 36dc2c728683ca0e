#pragma once
// The physics-cost meter, beside `constructor` on the main camera object: under the money it shows
// how heavy the machine will be to simulate once it plays (its rigid bodies, joints and colliders)
// and an estimate of one physics tick on this computer, in green, amber or red, so a player sees
// before pressing Play that a monster of blocks will crawl. The estimate grows as the play
// benchmark measured: a fixed part plus a part per collider, body and joint (configured below).
#include <string>

#include "editor/editor_part.h"
#include "platform/core/component.h"

namespace gy {

class SceneObject;

struct cost_meter : ComponentOf<cost_meter>, EditorPart {
  GY_COMPONENT_NAME("cost_meter")

  // ---- configured in the scene: the play benchmark's growth [ms a tick] ----
  // Fitted to bench_play's game tick with 0, 12 and 30 hinges in 100 blocks at 200 and 1,000
  // blocks: boxes on one body cost little, every moving part much more (and more than linearly
  // beyond some 300 of them, so a machine of that many is under-estimated).
  float base_ms = 0.02f;
  float per_collider_ms = 0.0004f;
  float per_body_ms = 0.004f;
  float per_joint_ms = 0.005f;
  float amber_ms = 2.0f;  // from here the meter is amber
  float red_ms = 4.0f;    // and from here red: play will stutter
  int refresh_frames = 10;

  struct Cost {
    int bodies = 0, joints = 0, colliders = 0;
    float tick_ms = 0;
    enum class Level { Green, Amber, Red } level = Level::Green;
  };

  ObjRef meter, light, label;  // found at binding
  Cost cost;                   // the figures shown now

  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;
  void bind(constructor& editor);

  // The figures of the machine below `root` as it stands.
  Cost measure(SceneObject& root) const;
  // Measures the machine and shows the figures.
  void refresh();
  static std::string describe(const Cost& c);

 private:
  int frames_ = 0;
};

}  // namespace gy
