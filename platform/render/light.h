#pragma once
// A light: the sun (directional, shining along its object's forward axis) or a point light
// (lamps, muzzle flashes). Switching a light off is disabling the component.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/component.h"

namespace gy {

enum class LightType { Directional, Point };

struct Light : ComponentOf<Light> {
  GY_COMPONENT_NAME("Light")

  LightType type = LightType::Point;
  Color color{1, 1, 1, 1};
  float intensity = 1;   // multiplies the colour
  float range = 10;      // point lights: world units to where the light has faded to nothing
  bool shadows = false;  // directional lights: cast shadows (with shadows on in the settings)

  void fields(FieldVisitor& f) override {
    std::string t = type == LightType::Directional ? "directional" : "point";
    f("type", t);
    type = t == "directional" || t == "sun" ? LightType::Directional : LightType::Point;
    f("color", color);
    f("intensity", intensity);
    f("range", range);
    f("shadows", shadows);
  }

  bool on() const { return is_active_and_enabled(); }
  void set_on(bool v) { enabled = v; }
  // The direction the light travels (directional lights).
  Vec3 direction() const;
};

}  // namespace gy
