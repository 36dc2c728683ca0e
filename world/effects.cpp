/*
 * Sounds run on a routine that plays, waits and removes its object, while blood stages advance
 * only when a message arrives.
 */
#include "world/effects.h"

#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"
#include "world/messages.h"

namespace gy {

void sound_destroyer::on_create() {
  aud = obj().get<AudioSource>();
  start_routine(run());
}

Routine sound_destroyer::run() {
  if (aud) aud->play();
  // Without a source the wait is 0 and the object is still removed.
  co_await wait(aud ? aud->clip_length() : 0);
  scene().remove(&obj());
}

void blooder::handlers(Handlers<blooder>& h) { h.on(msg::Blood, &blooder::Blood); }

void blooder::on_create() { rend = obj().get<MeshRenderer>(); }

void blooder::Blood() {
  // Covers an empty list as well as the last stage.
  if (blood_index >= static_cast<int>(tex.size())) return;
  if (rend) rend->instance_material()->main_texture = builtin_texture(tex[blood_index]);
  ++blood_index;
}

}  // namespace gy
