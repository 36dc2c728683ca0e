/*
 * Turns a component's settings into voices on the scene's mixer, keeping only voice ids, which
 * match nothing once the mixer has ended the voice. Each call looks the AudioSystem up again and
 * gives up quietly when there is none. After play, sync pushes volume, pitch and loop to the main
 * voice alone, so a one-shot keeps the values it started with.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace gy {

void AudioSource::share_assets(Component& copy) const {
  auto& c = static_cast<AudioSource&>(copy);
  c.clip_ = clip_;
  c.resolved_name_ = resolved_name_;
}

AudioSystem* AudioSource::system() const {
  return object() && obj().scene() ? AudioSystem::of(*obj().scene()) : nullptr;
}

ClipPtr AudioSource::clip() const {
  // A changed clip_name triggers a new lookup; if that fails, the old clip stays and the next call
  // tries again.
  if ((!clip_ || resolved_name_ != clip_name) && !clip_name.empty())
    if (AudioSystem* s = system())
      if (ClipPtr c = s->clip(clip_name)) {
        clip_ = std::move(c);
        resolved_name_ = clip_name;
      }
  return clip_;
}

void AudioSource::set_clip(ClipPtr c) {
  clip_ = std::move(c);
  // Marks the current name as resolved, so clip() keeps this clip until clip_name changes.
  resolved_name_ = clip_name;
}

void AudioSource::play() {
  AudioSystem* s = system();
  if (!s) return;
  s->mixer().stop(voice_);
  voice_ = s->mixer().start(clip(), volume, pitch, loop);
}

void AudioSource::stop() {
  AudioSystem* s = system();
  if (s) {
    s->mixer().stop(voice_);
    for (VoiceId v : shots_) s->mixer().stop(v);
  }
  voice_ = 0;
  shots_.clear();
}

void AudioSource::play_one_shot(ClipPtr c, float volume_scale) {
  AudioSystem* s = system();
  if (!s || !c) return;
  // Ended one-shots are forgotten when the next one starts, which keeps the list from growing.
  std::erase_if(shots_, [&](VoiceId v) { return !s->mixer().is_playing(v); });
  if (VoiceId v = s->mixer().start(std::move(c), volume * volume_scale, pitch, false)) shots_.push_back(v);
}

bool AudioSource::is_playing() const {
  AudioSystem* s = system();
  if (!s) return false;
  if (voice_ && s->mixer().is_playing(voice_)) return true;
  return std::any_of(shots_.begin(), shots_.end(), [&](VoiceId v) { return s->mixer().is_playing(v); });
}

float AudioSource::time() const {
  AudioSystem* s = system();
  return s && voice_ ? s->mixer().position(voice_) : 0.0f;
}

float AudioSource::clip_length() const {
  ClipPtr c = clip();
  return c ? c->length() : 0.0f;
}

void AudioSource::on_create() {
  if (play_on_awake) play();
}

void AudioSource::sync(Mixer& m) {
  if (voice_) m.set(voice_, volume, pitch, loop);
}

}  // namespace gy
