/*
 * Drives an engine clip from how fast a body spins. GetSound must arrive first: it looks up the
 * audio source and body and sets the scale, and until then update returns early.
 */
#include "machine/motor_sound.h"

#include <algorithm>

#include "machine/messages.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/physics/rigid_body.h"

namespace gy {

void motor_sound::handlers(Handlers<motor_sound>& h) { h.on(msg::EngineSound, &motor_sound::GetSound); }

void motor_sound::GetSound(float top_speed) {
  aud = obj().get<AudioSource>();
  body = obj().get<RigidBody>();
  max_speed = top_speed;
  speed_in_procent = top_speed / 100;
}

float motor_sound::pitch_at(float w) const {
  // Guards the division when no top speed is set. With a top speed of 10, one percent is 0.1, so w
  // = 5 gives 50 * 0.023 = 1.15.
  if (speed_in_procent <= 0) return kMinPitch;
  return std::clamp(w / speed_in_procent * kPitchPerPercent, kMinPitch, kMaxPitch);
}

void motor_sound::update(float) {
  // The body goes with the part; the engine then falls silent with it.
  if (!body || body != obj().get<RigidBody>()) {
    body = nullptr;
    return;
  }
  const float w = glm::length(body->angular_velocity());
  pitch = pitch_at(w);
  if (!aud) return;
  aud->pitch = pitch;
  if (sounds_at(w)) {
    if (!aud->is_playing()) aud->play();
  } else if (aud->is_playing()) {
    aud->stop();
  }
}

}  // namespace gy
