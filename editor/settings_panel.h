#pragma once
// The settings panel `graphics_manager`, on the editor's camera: ten controls for the picture
// (shadows and their quality, bloom, depth of field, day or night, the machine's lamps, the frame
// rate) and for play (the follow camera, automatic steering, immortality). It restores every
// control from the stored settings when the editor scene is made, applies it at once and stores
// each change. Blocks made later read `enale_light`, `auto_rul` and `immortality` from here.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"

namespace gy {

struct graphics_manager : ComponentOf<graphics_manager> {
  GY_COMPONENT_NAME("graphics_manager")

  // ---- what blocks read when they are made ----
  bool enale_light = true;
  bool auto_rul = true;
  bool immortality = true;  // despite its name: true when collisions may damage the machine

  // ---- the looks of day and night (scene values) ----
  Color night_color{0.55f, 0.65f, 1.0f, 1}, day_color{1, 0.96f, 0.88f, 1};
  float intensity_night = 0.28f, intensity_day = 1;
  // Skies from the zenith to the horizon; the fog takes the horizon's colour, so far hills fade
  // into the sky; ambient light from above and below.
  Color day_sky_top{0.30f, 0.56f, 0.92f, 1}, day_sky_horizon{0.78f, 0.89f, 0.98f, 1};
  Color night_sky_top{0.015f, 0.025f, 0.07f, 1}, night_sky_horizon{0.10f, 0.14f, 0.26f, 1};
  Color day_ambient_sky{0.48f, 0.53f, 0.62f, 1}, day_ambient_ground{0.36f, 0.33f, 0.29f, 1};
  Color night_ambient_sky{0.24f, 0.28f, 0.44f, 1}, night_ambient_ground{0.09f, 0.09f, 0.12f, 1};
  MaterialPtr nighr_sky, day_sky;  // made from the colours above

  // ---- found at creation ----
  ObjRef lit, root, cam, fps_counter;
  ObjRef immortality_toogle, auto_rul_toggle, fps_toggle, auto_cam, day_night, shadows_toggle, shadows_quality,
      lights_en, depf_en, bloom_en;

  static void handlers(Handlers<graphics_manager>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  // Depth of field keeps the machine sharp: the focus follows the camera's distance to it.
  void late_update(float dt) override;

  // The apply operations, bound to the controls' change events: each reads its control, applies
  // it and stores it. Repeating one gives the same result.
  void Immo();
  void AutoRull();
  void FpsEn();
  void AutoCam();
  void DayNight();
  void ShadowsEn();
  void ShadowsQuality();
  void LightsEnDis();
  void DephEn();
  void BloomEn();

  // Whether night is shown now (for the report).
  bool night() const { return night_; }

 private:
  void find_objects();
  void restore();
  bool toggle_on(const ObjRef& t) const;
  void set_toggle(const ObjRef& t, bool on);
  void store(std::string_view key, int value);
  bool night_ = false;
};

}  // namespace gy
