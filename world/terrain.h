#pragma once
// The ground: rolling green hills around a flat meadow where machines are built, sloping down to
// sandy shores and a lake. Its mesh and its collider are made from one height function when the
// object is created; then the trees and rocks below `decor` are set on it (each child's height is
// its height above the ground), and those that would stand in water are hidden.
#include "platform/core/component.h"

namespace gy {

struct terrain : ComponentOf<terrain> {
  GY_COMPONENT_NAME("terrain")
  Vec2 size{400, 400};      // world units
  int cells = 96;           // grid cells per side [Limit: 4..512]
  float hills = 6;          // height of the hills, world units
  float flat_radius = 25;   // the meadow around the origin stays level at height 0
  Vec2 lake_center{-70, 60};
  float lake_radius = 55;
  float lake_depth = 6;
  Color grass{0.36f, 0.68f, 0.29f, 1};
  Color grass_dark{0.25f, 0.52f, 0.22f, 1};
  Color sand{0.86f, 0.80f, 0.58f, 1};
  float water_level = -1.0f;
  ObjRef decor;             // its children are set on the ground

  void fields(FieldVisitor& f) override {
    f("size", size);
    f("cells", cells);
    f("hills", hills);
    f("flat_radius", flat_radius);
    f("lake_center", lake_center);
    f("lake_radius", lake_radius);
    f("lake_depth", lake_depth);
    f("grass", grass);
    f("grass_dark", grass_dark);
    f("sand", sand);
    f("water_level", water_level);
    f("decor", decor);
  }

  void on_create() override;
  // The ground height at a world point (x, z), relative to the object's position.
  float height(float x, float z) const;
  // Sets each child of `decor` on the ground, or hides it where the ground is under water.
  void place_decor();
};

}  // namespace gy
