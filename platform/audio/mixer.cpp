/*
 * Keeps the voices in a list under one mutex and moves each through its clip by a fractional frame
 * position. start adds a voice and returns its id; later calls find it by that id and ignore one
 * that has ended. Ending a voice only marks it done, and it stays in the list until sweep removes
 * it. mix sums the voices and then applies a limiter whose gain carries over from block to block.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace gy {

Mixer::Mixer(int output_rate) : rate_(std::max(output_rate, 1)) { voices_.reserve(64); }

VoiceId Mixer::start(ClipPtr clip, float volume, float pitch, bool loop) {
  // An empty clip must not get in: mix and advance wrap a looping position by the clip's length,
  // which would be zero.
  if (!clip || clip->frames() == 0 || clip->channels < 1 || clip->channels > 2) return 0;
  std::lock_guard lock(mu_);
  const VoiceId id = next_++;
  // When the counter wraps it skips 0, which callers read as no voice.
  if (next_ == 0) next_ = 1;
  voices_.push_back({id, std::move(clip), 0.0, volume, std::clamp(pitch, 0.0f, 10.0f), loop, false});
  return id;
}

Mixer::Voice* Mixer::find(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id && !v.done) return &v;
  return nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId id) const {
  for (auto& v : voices_)
    if (v.id == id && !v.done) return &v;
  return nullptr;
}

void Mixer::stop(VoiceId id) {
  std::lock_guard lock(mu_);
  if (Voice* v = find(id)) v->done = true;
}

void Mixer::stop_all() {
  std::lock_guard lock(mu_);
  for (auto& v : voices_) v.done = true;
}

void Mixer::set(VoiceId id, float volume, float pitch, bool loop) {
  std::lock_guard lock(mu_);
  if (Voice* v = find(id)) {
    v->volume = volume;
    v->pitch = std::clamp(pitch, 0.0f, 10.0f);
    v->loop = loop;
  }
}

bool Mixer::is_playing(VoiceId id) const {
  std::lock_guard lock(mu_);
  return id && find(id);
}

float Mixer::position(VoiceId id) const {
  std::lock_guard lock(mu_);
  const Voice* v = find(id);
  // The position counts clip frames, so this is time within the clip, whatever the pitch.
  return v ? static_cast<float>(v->pos / v->clip->sample_rate) : 0.0f;
}

size_t Mixer::voice_count() const {
  std::lock_guard lock(mu_);
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

// Clip frames per output frame: a 22050 Hz clip at pitch 2 on a 44100 Hz output gives 0.5 x 2 = 1.
double Mixer::step(const Voice& v) const { return static_cast<double>(v.clip->sample_rate) / rate_ * v.pitch; }

void Mixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
  std::lock_guard lock(mu_);
  for (Voice& v : voices_) {
    if (v.done) continue;
    const AudioClip& c = *v.clip;
    const size_t n = c.frames();
    const double st = step(v);
    const float gain = v.volume * master_volume;
    for (int f = 0; f < frames; ++f) {
      // Checked before each read, so i0 stays below n. Wrapping with fmod keeps the overshoot:
      // 100.5 in a loop of 100 frames becomes 0.5, which holds the rhythm steady.
      if (v.pos >= static_cast<double>(n)) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        v.pos = std::fmod(v.pos, static_cast<double>(n));
      }
      const size_t i0 = static_cast<size_t>(v.pos);
      // The last frame of a loop blends into the first; the last frame of a one-shot blends with
      // itself.
      const size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
      const float t = static_cast<float>(v.pos - static_cast<double>(i0));
      float l, r;
      if (c.channels == 1) {
        l = r = c.samples[i0] + (c.samples[i1] - c.samples[i0]) * t;
      } else {
        l = c.samples[i0 * 2] + (c.samples[i1 * 2] - c.samples[i0 * 2]) * t;
        r = c.samples[i0 * 2 + 1] + (c.samples[i1 * 2 + 1] - c.samples[i0 * 2 + 1]) * t;
      }
      out[f * 2] += l * gain;
      out[f * 2 + 1] += r * gain;
      v.pos += st;
    }
  }
  // Many loud voices at once (engines, a crash) are turned down together rather than clipped:
  // the gain drops at once to what keeps this block's peak under full scale and comes back
  // slowly, ramped across each block so it never steps. A quiet mix passes untouched.
  float peak = 0;
  for (int i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(out[i]));
  const float from = limiter_gain_;
  // With a peak of 1.9 and a gain of 1, want is 0.95 / 1.9 = 0.5, and the whole block is played at
  // 0.5.
  const float want = peak * from > kLimit ? kLimit / peak : 1.0f;
  float to = want;
  // Recovery depends on time, not block count: 1024 frames at 44100 Hz close about 7% of the gap,
  // taking a gain of 0.5 to about 0.54.
  if (want > from) to = from + (want - from) * (1 - std::exp(-static_cast<float>(frames) / (kRelease * rate_)));
  limiter_gain_ = to;
  const float start = std::min(from, want);  // the block's loudest part never gets the old gain
  for (int f = 0; f < frames; ++f) {
    const float g = frames > 1 ? start + (to - start) * static_cast<float>(f) / static_cast<float>(frames - 1) : to;
    for (int ch = 0; ch < 2; ++ch) {
      const float x = out[f * 2 + ch] * g;
      // Whatever still passes full scale after the ramp is bent back into range; other samples
      // stay exact.
      out[f * 2 + ch] = x > 1 || x < -1 ? std::tanh(x) : x;
    }
  }
}

void Mixer::advance(int frames) {
  std::lock_guard lock(mu_);
  for (Voice& v : voices_) {
    if (v.done) continue;
    const double n = static_cast<double>(v.clip->frames());
    // One jump covers the whole block, so a short loop may pass its end several times; fmod
    // removes all those rounds at once.
    v.pos += step(v) * frames;
    if (v.pos >= n) {
      if (v.loop)
        v.pos = std::fmod(v.pos, n);
      else
        v.done = true;
    }
  }
}

void Mixer::sweep() {
  std::vector<Voice> dead;  // clips are released outside the lock
  {
    std::lock_guard lock(mu_);
    for (auto it = voices_.begin(); it != voices_.end();) {
      if (it->done) {
        // Moving the voice out first means the erase releases no clip; the clips go when dead is
        // destroyed, after the lock.
        dead.push_back(std::move(*it));
        it = voices_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace gy
