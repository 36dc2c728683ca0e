/*
 * Switches a lamp's light and glass from two messages, the lights switch and the forward control.
 * en_lit links them: on_create and LightEnable set it, and go reads it at each press and release.
 */
#include "machine/fara_zad.h"

#include "machine/messages.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "platform/services/services.h"

namespace gy {

void fara_zad::handlers(Handlers<fara_zad>& h) {
  h.on(msg::Lamps, &fara_zad::LightEnable);
  h.on(msg::Forward, &fara_zad::go);
}

void fara_zad::on_create() {
  rend = obj().get<MeshRenderer>();
  lit = obj().get<Light>();
  // The lights switch as the settings keep it: lamps made later start as the switch stands.
  Services* s = scene().services();
  // Without services, or with a stored value other than 1, the lamp starts with the switch off.
  en_lit = s && keys::get_int(s->settings(), keys::Lights) == 1;
  if (!need_react && lit) lit->set_on(en_lit);
}

void fara_zad::LightEnable(bool on) {
  en_lit = on;
  if (!need_react && lit) lit->set_on(on);
}

void fara_zad::go(bool pressed) {
  if (!need_react) return;
  shows_lit = pressed;
  if (rend) rend->instance_material()->main_texture = builtin_texture(pressed ? light_texture : empty_texture);
  if (en_lit && lit) lit->set_on(pressed);
}

void fara_zad::match_colour() {
  // The tint is taken at the moment of the call, so a later repaint needs another call.
  if (lit && rend) lit->color = rend->shared_material()->get_tint_color();
}

bool fara_zad::light_on() const { return lit && lit->on(); }

}  // namespace gy
