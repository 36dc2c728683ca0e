#pragma once
// The world's surroundings: the music fading in, ambient one-shot sounds, the underwater view on
// the camera, the sun that follows the clock, and decorations that spin.
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace gy {

struct AudioSource;

// Fades its music in: 20 steps of 0.05, one a second.
struct music : ComponentOf<music> {
  GY_COMPONENT_NAME("music")
  AudioSource* aud = nullptr;
  void on_create() override;

 private:
  Routine fade_in();
};

// Plays one of its clips once, then drops its sound components; the object stays.
struct sounds : ComponentOf<sounds> {
  GY_COMPONENT_NAME("sounds")
  AudioSource* aud = nullptr;
  std::vector<std::string> clips;  // configured: the clips to choose from
  int seed = 0;                    // configured: 0 draws a different clip each time

  void fields(FieldVisitor& f) override {
    f("clips", clips);
    f("seed", seed);
  }
  void on_create() override;

 private:
  Routine run();
};

// On the camera: below the water's surface the fog turns blue and dense, the water plane turns
// over so its surface shows from below, and the sky takes its underwater tint.
struct under_water : ComponentOf<under_water> {
  GY_COMPONENT_NAME("under_water")
  ObjRef water;                                           // tagged "water"
  Color up_color{0};                                      // the fog above water
  float up_desteny = 0;
  Color under_water_color{0.22f, 0.65f, 0.77f, 0.5f};     // configured
  float under_water_desteny = 0.03f;                      // configured
  Color sky_color{0.5f, 0.5f, 0.5f, 0.5f};                // the sky tint above water
  Color underwater_color{0, 0, 0, 0};                     // configured: the sky tint below
  Vec3 normal_angle{0};                                   // the water plane's angles
  Vec3 under_water_angle{0, 0, 180};

  bool below = false;  // the carrier was below the surface at the last tick

  void fields(FieldVisitor& f) override {
    f("under_water_color", under_water_color);
    f("under_water_desteny", under_water_desteny);
    f("underwater_color", underwater_color);
  }
  void on_create() override;
  void update(float dt) override;
};

// Turns the sun so its heading follows the local time of day; its elevation stays 19 degrees.
struct clock_light : ComponentOf<clock_light> {
  GY_COMPONENT_NAME("clock_light")
  Vec3 rot{19, 0, 0};
  void update(float dt) override;
  // The sun's angles at a time of day.
  static Vec3 angles_at(int hour, int minute);
};

// Spins its object at `speed` degrees per second about its own axes.
struct rotator : ComponentOf<rotator> {
  GY_COMPONENT_NAME("rotator")
  Vec3 speed{0};  // configured [degrees/s] about x, y, z
  void fields(FieldVisitor& f) override { f("speed", speed); }
  void update(float dt) override;
};

}  // namespace gy
