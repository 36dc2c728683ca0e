#pragma once
// The voices that are sounding and how they are mixed into the output: each voice reads its clip
// at a speed of (clip rate / output rate) x pitch, with linear interpolation between samples.
// Thread-safe: the sound device's thread mixes while the game thread starts and stops voices.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace gy {

using VoiceId = uint32_t;  // 0 is never a voice

class Mixer {
 public:
  explicit Mixer(int output_rate = 44100);

  VoiceId start(ClipPtr clip, float volume, float pitch, bool loop);
  void stop(VoiceId id);
  void set(VoiceId id, float volume, float pitch, bool loop);
  bool is_playing(VoiceId id) const;
  float position(VoiceId id) const;  // seconds into the clip; 0 when not playing
  size_t voice_count() const;
  void stop_all();

  float master_volume = 1;

  // Adds every voice into `out` (stereo, interleaved, `frames` frames; the buffer is cleared
  // first) and moves the voices on. Voices that end are marked and dropped by sweep(). A sum
  // louder than full scale is turned down as a whole, never clipped.
  void mix(float* out, int frames);
  // Moves the voices on as mixing would, without producing sound (the silent backend).
  void advance(int frames);
  // Frees ended voices (from the game thread, so no clip is freed on the device's thread).
  void sweep();
  int output_rate() const { return rate_; }

 private:
  struct Voice {
    VoiceId id;
    ClipPtr clip;
    double pos;  // frames into the clip
    float volume, pitch;
    bool loop, done;
  };
  Voice* find(VoiceId id);
  const Voice* find(VoiceId id) const;
  double step(const Voice& v) const;

  mutable std::mutex mu_;
  std::vector<Voice> voices_;
  VoiceId next_ = 1;
  int rate_;
  // The output limiter: the gain now, the peak it keeps to, how fast it recovers [s].
  static constexpr float kLimit = 0.95f, kRelease = 0.3f;
  float limiter_gain_ = 1;
};

}  // namespace gy
