/*
 * Every setting takes the same path: an apply operation reads its control, passes the value to the
 * sun, the renderer, the machine or another scene object, and stores it. Creation builds the two
 * skies, looks up the objects and then restores the stored values through those same operations,
 * so that order must hold. Object references may be empty, and the operations then skip the part
 * that needs them. After that, only the focus distance is updated continuously.
 */
#include "editor/settings_panel.h"

#include <cmath>

#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/render/light.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"

namespace gy {

// The bound operations take no argument: a message only says that a control changed, and the new
// value is read from the control itself.
void graphics_manager::handlers(Handlers<graphics_manager>& h) {
  h.on(msg::ApplyImmortality, &graphics_manager::Immo);
  h.on(msg::ApplyAutoSteer, &graphics_manager::AutoRull);
  h.on(msg::ApplyFrameRate, &graphics_manager::FpsEn);
  h.on(msg::ApplyFollowCamera, &graphics_manager::AutoCam);
  h.on(msg::ApplyDayNight, &graphics_manager::DayNight);
  h.on(msg::ApplyShadows, &graphics_manager::ShadowsEn);
  h.on(msg::ApplyShadowQuality, &graphics_manager::ShadowsQuality);
  h.on(msg::ApplyLamps, &graphics_manager::LightsEnDis);
  h.on(msg::ApplyDepthOfField, &graphics_manager::DephEn);
  h.on(msg::ApplyBloom, &graphics_manager::BloomEn);
}

// Only the looks of day and night are visited. The flags that blocks read come from the restored
// settings, and the sky materials are derived from these colours.
void graphics_manager::fields(FieldVisitor& f) {
  f("night_color", night_color);
  f("day_color", day_color);
  f("intensity_night", intensity_night);
  f("intensity_day", intensity_day);
  f("day_sky_top", day_sky_top);
  f("day_sky_horizon", day_sky_horizon);
  f("night_sky_top", night_sky_top);
  f("night_sky_horizon", night_sky_horizon);
  f("day_ambient_sky", day_ambient_sky);
  f("day_ambient_ground", day_ambient_ground);
  f("night_ambient_sky", night_ambient_sky);
  f("night_ambient_ground", night_ambient_ground);
}

// Restoring comes last because it runs the apply operations: they read the controls found just
// before, and the day and night operation hands one of the two skies to the renderer.
void graphics_manager::on_create() {
  day_sky = make_sky(day_sky_top, day_sky_horizon);
  nighr_sky = make_sky(night_sky_top, night_sky_horizon);
  find_objects();
  restore();
}

void graphics_manager::late_update(float) {
  Renderer* r = Renderer::of(scene());
  // While depth of field is off, the focus distance keeps its last value; it is brought up to date
  // in the first late update after switching on.
  if (!r || !r->settings().depth_of_field || !cam || !root) return;
  r->settings().focus_distance = glm::length(cam->position() - root->position());
}

void graphics_manager::find_objects() {
  Scene& s = scene();
  lit = s.find_with_tag(tag::Sun);
  root = s.find_with_tag(tag::Machine);
  cam = object();
  fps_counter = s.find_with_tag(tag::FrameRate);
  SceneObject* gui = s.find_with_tag(tag::Interface);
  // Without an interface object the lookup gives empty references, which the users of the controls
  // accept.
  auto at = [&](std::string_view path) { return gui ? ObjRef(gui->find(path)) : ObjRef(); };
  immortality_toogle = at(ui_path::SettingImmortality);
  auto_rul_toggle = at(ui_path::SettingAutoSteer);
  fps_toggle = at(ui_path::SettingFrameRate);
  auto_cam = at(ui_path::SettingFollowCamera);
  day_night = at(ui_path::SettingNight);
  shadows_toggle = at(ui_path::SettingShadows);
  shadows_quality = at(ui_path::SettingShadowQuality);
  lights_en = at(ui_path::SettingLamps);
  depf_en = at(ui_path::SettingDepthOfField);
  bloom_en = at(ui_path::SettingBloom);
}

void graphics_manager::restore() {
  // Without services nothing is applied, and the public flags keep the defaults from their
  // declaration.
  if (!scene().services()) return;
  Settings& st = scene().services()->settings();
  // A switch is on only when its key holds exactly 1; a missing key gives the default.
  auto restore_switch = [&](const keys::Key& key, const ObjRef& control, void (graphics_manager::*apply)()) {
    // The stored value must be read before the control is touched, because applying writes the
    // same key. A stored 5, for example, reads as off and is then rewritten as 0, while a missing
    // key whose default is 1 switches on and is stored as 1. The explicit apply call makes the
    // effect independent of whether setting the control triggers it.
    const bool on = keys::has(st, key) ? keys::get_int(st, key) == 1 : key.missing_int == 1;
    set_toggle(control, on);
    (this->*apply)();
  };
  restore_switch(keys::Immo, immortality_toogle, &graphics_manager::Immo);
  restore_switch(keys::AutoRul, auto_rul_toggle, &graphics_manager::AutoRull);
  restore_switch(keys::FPSCounter, fps_toggle, &graphics_manager::FpsEn);
  restore_switch(keys::AutoCam, auto_cam, &graphics_manager::AutoCam);
  restore_switch(keys::DayNight, day_night, &graphics_manager::DayNight);
  // Shadows: a stored value other than 0 or 1 leaves the switch and the sun as the scene made them.
  const int shadows = keys::has(st, keys::Shadows) ? keys::get_int(st, keys::Shadows) : 0;
  // A missing key counts as 0 here, so shadows start switched off.
  if (shadows == 0 || shadows == 1) {
    set_toggle(shadows_toggle, shadows == 1);
    ShadowsEn();
    // Quality is restored only when shadows are on; otherwise its stored value is left as it is.
    // The slider is set first because the apply operation reads it.
    if (shadows == 1) {
      if (auto* sl = shadows_quality ? shadows_quality->get<ui::Slider>() : nullptr)
        sl->set_value(static_cast<float>(keys::get_int(st, keys::ShadowsQ)));
      ShadowsQuality();
    }
  }
  restore_switch(keys::Lights, lights_en, &graphics_manager::LightsEnDis);
  restore_switch(keys::Depf, depf_en, &graphics_manager::DephEn);
  restore_switch(keys::Bloom, bloom_en, &graphics_manager::BloomEn);
}

// A missing control, or one without a toggle, counts as off.
bool graphics_manager::toggle_on(const ObjRef& t) const {
  const auto* tg = t ? t->get<ui::Toggle>() : nullptr;
  return tg && tg->is_on;
}

void graphics_manager::set_toggle(const ObjRef& t, bool on) {
  // Like a player's flip, this may run the control's apply operation once more.
  if (auto* tg = t ? t->get<ui::Toggle>() : nullptr) tg->set_is_on(on);
}

// Without services the change is still applied but not kept.
void graphics_manager::store(std::string_view key, int value) {
  if (scene().services()) scene().services()->settings().set_int(key, value);
}

void graphics_manager::Immo() {
  const bool on = toggle_on(immortality_toogle);
  // The flag is the inverse of the switch: switch on gives false here and in the broadcast, so
  // collisions do no damage. The stored value follows the switch, not the flag, since restoring
  // compares it with 1.
  immortality = !on;
  if (root) root->broadcast(msg::Immortality, !on);
  store(keys::Immo.name, on ? 1 : 0);
}

void graphics_manager::AutoRull() {
  const bool on = toggle_on(auto_rul_toggle);
  // The field serves blocks made later, while the broadcast reaches those already under the
  // machine's root; both must carry the same value.
  auto_rul = on;
  if (root) root->broadcast(msg::AutoSteer, on);
  store(keys::AutoRul.name, on ? 1 : 0);
}

void graphics_manager::FpsEn() {
  const bool on = toggle_on(fps_toggle);
  // Switches the whole counter object on or off, so no flag is kept here.
  if (fps_counter) fps_counter->set_active(on);
  store(keys::FPSCounter.name, on ? 1 : 0);
}

void graphics_manager::AutoCam() {
  const bool on = toggle_on(auto_cam);
  // The camera rig is the main camera's parent; only it hears this, not what lies below it.
  if (cam && cam->parent()) cam->parent()->send(msg::FollowMachine, on);
  store(keys::AutoCam.name, on ? 1 : 0);
}

void graphics_manager::DayNight() {
  // Kept as a member so that the report can ask for it without reading the control.
  night_ = toggle_on(day_night);
  if (auto* light = lit ? lit->get<Light>() : nullptr) {
    light->color = night_ ? night_color : day_color;
    light->intensity = night_ ? intensity_night : intensity_day;
  }
  if (Renderer* r = Renderer::of(scene())) {
    RenderSettings& rs = r->settings();
    // Switching only swaps ready-made materials. Changing a sky colour field after creation would
    // therefore show in the fog, if it is the horizon's, but not in the sky until the material is
    // made again.
    rs.sky = night_ ? nighr_sky : day_sky;
    rs.fog_color = night_ ? night_sky_horizon : day_sky_horizon;
    rs.ambient_sky = night_ ? night_ambient_sky : day_ambient_sky;
    rs.ambient_ground = night_ ? night_ambient_ground : day_ambient_ground;
  }
  store(keys::DayNight.name, night_ ? 1 : 0);
}

void graphics_manager::ShadowsEn() {
  const bool on = toggle_on(shadows_toggle);
  // Shadows have two switches, one on the sun and one in the renderer, and both are set together
  // so that they agree.
  if (auto* light = lit ? lit->get<Light>() : nullptr) light->shadows = on;
  if (Renderer* r = Renderer::of(scene())) r->settings().shadows = on;
  store(keys::Shadows.name, on ? 1 : 0);
}

void graphics_manager::ShadowsQuality() {
  const auto* sl = shadows_quality ? shadows_quality->get<ui::Slider>() : nullptr;
  // Without a slider there is no value to read, so the stored quality stays unchanged.
  if (!sl) return;
  // A slider at 3 sets quality index 2 and stores 3. At 2.5 the renderer keeps its present index,
  // yet 3 is stored, as lround rounds halves away from zero.
  const float v = sl->value;
  // Only the whole values 1 to 4 pick a resolution; anything is stored rounded.
  if (v == 1 || v == 2 || v == 3 || v == 4)
    if (Renderer* r = Renderer::of(scene())) r->settings().shadow_quality = static_cast<int>(v) - 1;
  store(keys::ShadowsQ.name, static_cast<int>(std::lround(v)));
}

void graphics_manager::LightsEnDis() {
  const bool on = toggle_on(lights_en);
  // As with automatic steering, the field is for blocks made later and the broadcast for those
  // present.
  enale_light = on;
  if (root) root->broadcast(msg::Lamps, on);
  store(keys::Lights.name, on ? 1 : 0);
}

void graphics_manager::DephEn() {
  const bool on = toggle_on(depf_en);
  // This setting also gates the late update, which starts following the machine once it is on.
  if (Renderer* r = Renderer::of(scene())) r->settings().depth_of_field = on;
  store(keys::Depf.name, on ? 1 : 0);
}

void graphics_manager::BloomEn() {
  const bool on = toggle_on(bloom_en);
  // Without a renderer the choice is still stored and can take effect at a later restore.
  if (Renderer* r = Renderer::of(scene())) r->settings().bloom = on;
  store(keys::Bloom.name, on ? 1 : 0);
}

}  // namespace gy
