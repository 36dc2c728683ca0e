#pragma once
// The ground: rolling green hills around a flat meadow where machines are built, sloping down to
// sandy shores and a lake. Its mesh and its collider are made from one height function when the
// object is created; then the trees and rocks below `decor` are set on it (each child's height is
// its height above the ground), and those that would stand in water are hidden.
//
// The level's own shape comes from marker objects below `features` (the world files lay them
// out): `hill` raises (or, with a negative height, hollows) the ground around it, `clearing`
// levels it for a camp, `path` draws a dirt track through its children's positions.
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct hill : ComponentOf<hill> {
  GY_COMPONENT_NAME("hill")
  float height = 10;  // world units at the top; negative: a hollow
  float radius = 30;  // world units to where the slope meets the ground [Limit: >0]
  void fields(FieldVisitor& f) override {
    f("height", height);
    f("radius", radius);
  }
};

struct clearing : ComponentOf<clearing> {
  GY_COMPONENT_NAME("clearing")
  float radius = 15;  // level ground out to here, then a slope as wide again back to the hills
  void fields(FieldVisitor& f) override { f("radius", radius); }
};

struct path : ComponentOf<path> {
  GY_COMPONENT_NAME("path")
  float width = 5;  // world units
  Color color{0.66f, 0.55f, 0.38f, 1};
  void fields(FieldVisitor& f) override {
    f("width", width);
    f("color", color);
  }
};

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
  ObjRef features;          // hills, clearings and paths below it shape the ground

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
    f("features", features);
  }

  void on_create() override;
  // The ground height at a world point (x, z), relative to the object's position.
  float height(float x, float z) const;
  // Sets each child of `decor` on the ground, or hides it where the ground is under water.
  void place_decor();

 private:
  struct Bump { float x, z, height, radius; };
  struct Level { float x, z, radius, at; };
  struct Track { std::vector<Vec2> points; float width; Color color; };
  void read_features();
  float shape(float x, float z) const;  // the hills before clearings, shores and the lake
  // How much of a path's colour the point (x, z) takes (0 away from every path), and which.
  float on_path(float x, float z, const Track** which) const;
  std::vector<Bump> bumps_;
  std::vector<Level> levels_;
  std::vector<Track> tracks_;
};

}  // namespace gy
