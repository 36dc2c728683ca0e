#pragma once
// Sample scenes shared by the demo program, the window test and the benchmark: the green world
// (hills, water, sun, sky, camera) and a machine-like cluster of coloured blocks.
#include "platform/core/scene.h"

namespace gy::samples {

struct World {
  SceneObject* camera = nullptr;
  SceneObject* sun = nullptr;
  SceneObject* terrain = nullptr;
  SceneObject* water = nullptr;
};

// Rolling green hills with a sandy shore, a lake, the sun (with shadows) and a camera tagged
// "MainCamera" looking at the origin from `camera_at`.
World build_world(Scene& scene, Vec3 camera_at = Vec3(-9, 5.5f, -12));

// `blocks` coloured blocks (boxes, wheels, wedges...) joined under one root object, built up from
// `base` like a player's machine; the root is returned.
SceneObject* build_machine(Scene& scene, int blocks, Vec3 base = Vec3(0));

// A few extras that show the effects: a lamp, a smoke plume, a lightning arc.
void add_effects(Scene& scene, Vec3 at);

}  // namespace gy::samples
