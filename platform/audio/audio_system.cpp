#include "platform/audio/audio_system.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/audio/audio_source.h"
#include "platform/audio/synth.h"

namespace gy {

AudioSystem::AudioSystem(Scene& scene, AudioBackend backend) : scene_(scene), mixer_(synth::kRate) {
  if (backend == AudioBackend::Device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "audio: no sound device (%s); playing silently\n", SDL_GetError());
    } else {
      SDL_AudioSpec want{}, have{};
      want.freq = synth::kRate;
      want.format = AUDIO_F32SYS;
      want.channels = 2;
      want.samples = 1024;
      want.callback = &AudioSystem::callback;
      want.userdata = this;
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ == 0) {
        std::fprintf(stderr, "audio: no sound device (%s); playing silently\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      } else {
        SDL_PauseAudioDevice(device_, 0);
      }
    }
  }
  add_clip("tone", synth::tone(440, 0.5f));
  add_clip("noise", synth::noise_burst(0.4f));
  add_clip("engine", synth::engine_hum());
  add_clip("explosion", synth::explosion());
  add_clip("motor", synth::engine_hum(1, 220, 0.45f));  // a mechanism's motor: higher than an engine, it whines when fast
  add_clip("thud", synth::explosion(0.45f, 0.8f, 11));  // a short dull boom: blocks hitting and breaking
  add_clip("click", synth::click());
  // The weapons: a gun's crack, a cannon's deeper bang, a rocket's whoosh.
  add_clip("gunshot", synth::gunshot());
  add_clip("cannon_shot", synth::gunshot(0.7f, 0.95f, 13));
  add_clip("rocket_launch", synth::whoosh());
  // The flamethrower's roar (lighting, burning, going out), the lightning gun's zap, a bomb's bang.
  add_clip("flame_start", synth::flame(synth::FlamePart::Start));
  add_clip("flame_loop", synth::flame(synth::FlamePart::Loop));
  add_clip("flame_end", synth::flame(synth::FlamePart::End));
  add_clip("zap", synth::zap());
  add_clip("bomb", synth::explosion(1.6f, 1.0f, 23));
  add_clip("coin", synth::coin());
  add_clip("fire_burning", synth::crackle());
  add_clip("bird", synth::chirp());
  add_clip("bird_high", synth::chirp(0.1f, 17));
  add_clip("skid", synth::tone(820, 1.0f, 0.35f, synth::Wave::Saw));  // a tyre's squeal, looped
  // The world's creatures: a goblin's club landing, its cries, a chicken's cluck and last squawk.
  add_clip("goblin_hit", synth::explosion(0.25f, 0.7f, 17));
  add_clip("goblin_cry", synth::tone(210, 0.45f, 0.45f, synth::Wave::Saw));
  add_clip("goblin_cry_high", synth::tone(320, 0.35f, 0.4f, synth::Wave::Saw));
  add_clip("goblin_burn", synth::whoosh(1.4f, 0.6f, 23));
  add_clip("goblin_small", synth::tone(660, 0.5f, 0.35f, synth::Wave::Square));
  add_clip("arrow_hit", synth::explosion(0.12f, 0.5f, 29));
  add_clip("cluck", synth::tone(780, 0.09f, 0.3f, synth::Wave::Square));
  add_clip("cluck_low", synth::tone(560, 0.12f, 0.3f, synth::Wave::Square));
  add_clip("chicken_dead", synth::tone(900, 0.7f, 0.35f, synth::Wave::Triangle));
  scene_.add_system(this);
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    for (auto& c : o->components())
      if (c->created_ && !c->dead_) on_component_added(c.get());
    for (auto& ch : o->children()) self(self, ch.get());
  };
  for (auto& r : scene_.roots()) walk(walk, r.get());
}

AudioSystem::~AudioSystem() {
  scene_.remove_system(this);
  if (device_) {
    // Has to happen in the destructor body, while the mixer the callback uses still exists.
    SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioSystem::callback(void* self, uint8_t* stream, int len) {
  auto* sys = static_cast<AudioSystem*>(self);
  // SDL gives the length in bytes; a stereo float frame takes 8, so 8192 bytes are 1024 frames.
  sys->mixer_.mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

AudioSystem* AudioSystem::of(const Scene& scene) {
  for (SceneSystem* s : scene.systems())
    if (auto* a = dynamic_cast<AudioSystem*>(s)) return a;
  return nullptr;
}

void AudioSystem::add_clip(const std::string& name, ClipPtr clip) {
  if (clip) clips_[name] = std::move(clip);
}

ClipPtr AudioSystem::clip(std::string_view name) const {
  auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  // The music takes a while to make, so it is made the first time it is asked for, once for the
  // whole program (clips never change).
  if (name == "music") {
    static const ClipPtr music = synth::tune(0.3f);  // quiet: it plays under everything else
    return music;
  }
  return nullptr;
}

void AudioSystem::begin_frame(float real_dt) {
  if (!is_null() || real_dt <= 0) return;
  // Whole output frames, carrying the remainder, so the silent clock keeps exact time.
  pending_frames_ += static_cast<double>(real_dt) * mixer_.output_rate();
  // At 44100 Hz a frame of 0.0167 s is worth 736.47 output frames: 736 are played now and 0.47
  // waits for the next call.
  const int frames = static_cast<int>(pending_frames_);
  pending_frames_ -= frames;
  mixer_.advance(frames);
}

void AudioSystem::end_frame() {
  for (AudioSource* s : sources_) s->sync(mixer_);
  mixer_.sweep();
}

void AudioSystem::on_component_added(Component* c) {
  // The search keeps a source from being listed twice if it is announced again.
  if (auto* s = dynamic_cast<AudioSource*>(c))
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::on_component_removing(Component* c) {
  std::erase_if(sources_, [&](AudioSource* s) { return static_cast<Component*>(s) == c; });
}

void AudioSystem::on_object_removing(SceneObject* o) {
  std::erase_if(sources_, [&](AudioSource* s) { return s->object() == o; });
}

}  // namespace gy
