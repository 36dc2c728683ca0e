#pragma once
// Fewer draws for static scenery. `combi` merges every mesh of its subtree into its own mesh when
// the world starts (the object stands at the world's origin, unturned and unscaled, so the
// merged vertices are world coordinates). `CombineChildren` is a world-building step that merges
// the meshes of a subtree ahead of time into one "Combined mesh" child per material. `Curver`
// samples the smooth curve through its control points for drawing a track while building.
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct combi : ComponentOf<combi> {
  GY_COMPONENT_NAME("combi")
  void start() override;
};

struct CombineChildren : ComponentOf<CombineChildren> {
  GY_COMPONENT_NAME("CombineChildren")
  // The merge; returns the number of "Combined mesh" objects made.
  int combine();
};

struct Curver : ComponentOf<Curver> {
  GY_COMPONENT_NAME("Curver")
  std::vector<ObjRef> objs;    // configured: the control points
  std::vector<Vec3> pointsm;   // the first five points' positions
  bool isCircular = false;     // configured

  void fields(FieldVisitor& f) override {
    f("objs", objs);
    f("isCircular", isCircular);
  }
  // The line segments of the preview (pairs of ends), as the world-building view draws them.
  std::vector<Vec3> preview_lines();
};

// `n × round(s)` samples of the Bézier curve with `points` as its control points, from the first
// point to the last (smoothness s, at least 1 sample per point).
std::vector<Vec3> smooth_curve(const std::vector<Vec3>& points, float smoothness);

}  // namespace gy
