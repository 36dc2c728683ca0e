#pragma once
// Plays sound from an object: one clip at a time (play, stop, looping, volume and pitch that
// can change while it plays) and any number of one-shots on top. Needs an AudioSystem in the
// scene; without one every call is accepted and nothing plays.
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/component.h"

namespace gy {

class AudioSystem;

struct AudioSource : ComponentOf<AudioSource> {
  GY_COMPONENT_NAME("AudioSource")

  std::string clip_name;  // a clip of the AudioSystem's library
  float volume = 1;       // 0..1
  float pitch = 1;        // playback speed: 2 is an octave up and half as long [Limit: 0..10]
  bool loop = false;
  bool play_on_awake = false;

  void fields(FieldVisitor& f) override {
    f("clip", clip_name);
    f("volume", volume);
    f("pitch", pitch);
    f("loop", loop);
    f("play_on_awake", play_on_awake);
  }

  // The clip: set directly, or found by clip_name on first use.
  ClipPtr clip() const;
  void set_clip(ClipPtr c);

  void play();  // from the start (restarts if playing)
  void stop();  // the clip and every one-shot
  void play_one_shot(ClipPtr c, float volume_scale = 1);
  // True while the clip or any one-shot still sounds.
  bool is_playing() const;
  float time() const;         // seconds into the clip
  float clip_length() const;  // seconds; 0 without a clip

  void on_create() override;
  // A copy plays the clip its original was given, not what the original is playing.
  void share_assets(Component& copy) const override;
  void on_disable() override { stop(); }
  void on_destroy() override { stop(); }

  // The system passes volume, pitch and looping changes on each frame.
  void sync(Mixer& m);

 private:
  AudioSystem* system() const;
  mutable ClipPtr clip_;
  mutable std::string resolved_name_;
  VoiceId voice_ = 0;
  std::vector<VoiceId> shots_;
};

}  // namespace gy
