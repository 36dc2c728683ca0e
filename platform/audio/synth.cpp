#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gy::synth {

namespace {

constexpr float kTau = 6.28318530718f;

std::shared_ptr<AudioClip> blank(const char* name, float seconds) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->sample_rate = kRate;
  c->channels = 1;
  c->samples.assign(static_cast<size_t>(std::max(seconds, 0.0f) * kRate), 0.0f);
  return c;
}

// Fades the first and last few milliseconds.
void soften(AudioClip& c, float attack = 0.004f, float release = 0.01f) {
  // Both fades are cut to the clip's length, so in a very short clip they overlap and multiply.
  // The default attack covers 176 samples at 44100 Hz, starting from exactly 0.
  const size_t n = c.samples.size();
  const size_t a = std::min(n, static_cast<size_t>(attack * c.sample_rate));
  const size_t r = std::min(n, static_cast<size_t>(release * c.sample_rate));
  for (size_t i = 0; i < a; ++i) c.samples[i] *= static_cast<float>(i) / a;
  for (size_t i = 0; i < r; ++i) c.samples[n - 1 - i] *= static_cast<float>(i) / r;
}

// A xorshift generator whose low 24 bits are scaled to -1 up to just under 1. The state must not
// be 0, which would stay 0 for ever, so callers replace a zero seed with 1.
struct Noise {
  uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s & 0xFFFFFF) / static_cast<float>(0x800000) - 1.0f;
  }
};

float wave_at(Wave w, float phase) {  // phase in cycles
  // Keeps the fraction of the cycle, so 2.25 becomes 0.25; floor also brings a negative phase into
  // 0..1.
  const float p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(kTau * p);
    case Wave::Square: return p < 0.5f ? 0.8f : -0.8f;
    case Wave::Saw: return 2 * p - 1;
    case Wave::Triangle: return 4 * std::abs(p - 0.5f) - 1;
  }
  return 0;
}

}  // namespace

ClipPtr tone(float frequency, float seconds, float volume, Wave wave) {
  auto c = blank("tone", seconds);
  for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = volume * wave_at(wave, frequency * i / kRate);
  soften(*c);
  return c;
}

ClipPtr noise_burst(float seconds, float volume, uint32_t seed) {
  auto c = blank("noise", seconds);
  Noise n{seed ? seed : 1};
  // The decay is scaled to the length, so any burst of a millisecond or more ends near exp(-5),
  // under 1% of its start. The lower bound avoids dividing by zero.
  const float decay = 5.0f / std::max(seconds, 1e-3f);
  for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = volume * n.next() * std::exp(-decay * i / kRate);
  soften(*c, 0.002f, 0.01f);
  return c;
}

ClipPtr engine_hum(float seconds, float base, float volume) {
  // Whole cycles of the fundamental, so the end meets the start.
  const float cycles = std::max(1.0f, std::round(base * seconds));
  // The length gives way to the whole cycles: 0.99 s at 55 Hz is 54.45 cycles, rounded to 54, so
  // the clip lasts about 0.982 s. The base must be above zero.
  seconds = cycles / base;
  auto c = blank("engine", seconds);
  const size_t n = c->samples.size();
  for (size_t i = 0; i < n; ++i) {
    // Divided by n, not n - 1, so t would reach 1 one sample past the end, where the loop starts
    // again. The harmonics and the four wobbles also complete whole cycles by then.
    const float t = static_cast<float>(i) / n;  // 0..1 over the loop
    const float ph = cycles * t;
    // Firing pulses: harmonics with falling weight, a slow wobble of the second harmonic.
    float v = 0.55f * wave_at(Wave::Sine, ph) + 0.3f * wave_at(Wave::Sine, 2 * ph + 0.1f * std::sin(kTau * 4 * t)) +
              0.18f * wave_at(Wave::Saw, 3 * ph) + 0.08f * wave_at(Wave::Square, 4 * ph);
    c->samples[i] = volume * v * 0.8f;
  }
  // Not softened, since faded ends would be heard as a dip on each loop.
  return c;
}

ClipPtr explosion(float seconds, float volume, uint32_t seed) {
  auto c = blank("explosion", seconds);
  Noise n{seed ? seed : 1};
  float low = 0, phase = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float env = std::exp(-3.5f * t / std::max(seconds, 1e-3f) * 1.5f);
    low += (n.next() - low) * 0.04f;  // a one-pole low pass: a dull roar
    // The pitch falls from 95 Hz towards 25 Hz. Adding up the phase keeps the sine continuous
    // while its frequency changes.
    phase += (70.0f * std::exp(-2.0f * t) + 25.0f) / kRate;
    const float rumble = std::sin(kTau * phase);
    c->samples[i] = std::clamp(volume * env * (2.2f * low + 0.6f * rumble), -1.0f, 1.0f);
  }
  soften(*c, 0.001f, 0.05f);
  return c;
}

ClipPtr gunshot(float seconds, float volume, uint32_t seed) {
  auto c = blank("gunshot", seconds);
  Noise n{seed ? seed : 1};
  float low = 0, prev = 0, phase = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float white = n.next();
    const float bright = white - prev;  // a first difference: the crack's hiss, high and thin
    prev = white;
    low += (white - low) * 0.08f;
    phase += (140.0f * std::exp(-18.0f * t) + 45.0f) / kRate;
    const float crack = 0.9f * bright * std::exp(-t * 55.0f);
    const float body = (1.6f * low + 0.7f * std::sin(kTau * phase)) * std::exp(-t * 14.0f);
    c->samples[i] = std::clamp(volume * (crack + body), -1.0f, 1.0f);
  }
  soften(*c, 0.0005f, 0.03f);
  return c;
}

ClipPtr whoosh(float seconds, float volume, uint32_t seed) {
  auto c = blank("whoosh", seconds);
  Noise n{seed ? seed : 1};
  float band = 0, low = 0, phase = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float k = t / std::max(seconds, 1e-3f);
    const float env = std::sin(3.14159265f * std::sqrt(k)) * (1 - k);  // swells fast, fades slow
    const float white = n.next();
    low += (white - low) * 0.25f;
    band += (low - band) * 0.05f;
    phase += (900.0f - 500.0f * k) / kRate;
    c->samples[i] = std::clamp(volume * env * (1.8f * (low - band) + 0.12f * std::sin(kTau * phase)), -1.0f, 1.0f);
  }
  soften(*c, 0.002f, 0.05f);
  return c;
}

ClipPtr flame(FlamePart part, float volume, uint32_t seed) {
  const float seconds = part == FlamePart::Loop ? 1.0f : part == FlamePart::Start ? 0.35f : 0.45f;
  auto c = blank("flame", seconds);
  Noise n{seed ? seed : 1};
  const size_t count = c->samples.size();
  float low = 0, mid = 0;
  std::vector<float> roar(count);
  for (size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float white = n.next();
    low += (white - low) * 0.05f;  // the deep rumble of the burning gas
    mid += (white - mid) * 0.3f;   // and its hiss
    const float flicker = 1 + 0.25f * std::sin(kTau * 7.0f * t) * std::sin(kTau * 2.3f * t);
    roar[i] = (2.4f * low + 0.35f * mid) * flicker;
  }
  for (size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / kRate;
    float env = 1;
    if (part == FlamePart::Start) env = std::min(1.0f, t / 0.12f) * (1 + 0.6f * std::exp(-t * 9.0f));
    if (part == FlamePart::End) env = std::exp(-t * 7.0f);
    c->samples[i] = std::clamp(volume * env * roar[i], -1.0f, 1.0f);
  }
  if (part == FlamePart::Loop) {
    // The last tenth crossfades into the first, so the loop has no seam.
    const size_t fade = count / 10;
    for (size_t i = 0; i < fade; ++i) {
      const float w = static_cast<float>(i) / fade;
      c->samples[i] = c->samples[i] * w + c->samples[count - fade + i] * (1 - w);
    }
    c->samples.resize(count - fade);
  } else {
    soften(*c, 0.002f, 0.03f);
  }
  return c;
}

ClipPtr zap(float seconds, float volume, uint32_t seed) {
  auto c = blank("zap", seconds);
  Noise n{seed ? seed : 1};
  float crackle = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    // Random snaps on a mains-like buzz, the snaps thinning out as the arc dies.
    if (n.next() > 0.985f - 0.02f * t) crackle = 1;
    crackle *= 0.993f;
    const float buzz = wave_at(Wave::Square, 110.0f * t) * 0.4f + wave_at(Wave::Saw, 330.0f * t) * 0.25f;
    const float env = std::exp(-t * 6.0f / std::max(seconds, 1e-3f));
    c->samples[i] = std::clamp(volume * env * (buzz + crackle * n.next() * 1.2f), -1.0f, 1.0f);
  }
  soften(*c, 0.001f, 0.02f);
  return c;
}

ClipPtr click(float volume) {
  auto c = blank("click", 0.025f);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    // The decay reaches exp(-6.25), about 0.002, by the end of the 25 ms.
    c->samples[i] = volume * wave_at(Wave::Square, 1800.0f * t) * std::exp(-t * 250.0f);
  }
  soften(*c, 0.0005f, 0.003f);
  return c;
}

ClipPtr coin(float volume) {
  // Two bright notes a fourth apart, each ringing off like a struck bell.
  auto c = blank("coin", 0.32f);
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const bool second = t >= 0.07f;
    const float f = second ? 1975.5f : 1480.0f, t0 = second ? t - 0.07f : t;
    const float ring = std::exp(-t0 * (second ? 11.0f : 30.0f));
    c->samples[i] = volume * ring * (0.8f * std::sin(kTau * f * t0) + 0.2f * std::sin(kTau * 2 * f * t0));
  }
  soften(*c, 0.001f, 0.02f);
  return c;
}

ClipPtr crackle(float seconds, float volume, uint32_t seed) {
  // A soft roar of low noise with sharp pops at random moments.
  auto c = blank("crackle", seconds);
  Noise n{seed ? seed : 1};
  float low = 0, pop = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float white = n.next();
    low += (white - low) * 0.03f;
    if (n.next() > 0.9993f) pop = 1;
    pop *= 0.993f;
    c->samples[i] = std::clamp(volume * (1.6f * low + 0.5f * pop * white), -1.0f, 1.0f);
  }
  soften(*c, 0.02f, 0.02f);
  return c;
}

ClipPtr chirp(float volume, uint32_t seed) {
  // A small bird: three quick rising whistles.
  auto c = blank("chirp", 0.6f);
  Noise n{seed ? seed : 1};
  const float base = 2600 + 500 * n.next();
  float phase = 0;
  for (size_t i = 0; i < c->samples.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float k = std::fmod(t, 0.2f) / 0.2f;
    const float env = t < 0.6f && k < 0.55f ? std::sin(3.14159265f * k / 0.55f) : 0;
    phase += (base + 1400 * k) / kRate;
    c->samples[i] = volume * env * std::sin(kTau * phase);
  }
  soften(*c);
  return c;
}

ClipPtr tune(float volume) {
  // A calm loop of 16 bars at 96 beats a minute: soft plucked melody notes of the pentatonic
  // scale over a warm pad that walks C, A minor, F and G. Whole bars, so it loops without a seam.
  constexpr float kBeat = 60.0f / 96;
  constexpr int kBars = 16;
  auto c = blank("tune", kBars * 4 * kBeat);
  const float roots[4] = {130.81f, 110.0f, 87.31f, 98.0f};  // C3 A2 F2 G2
  const float thirds[4] = {1.2599f, 1.1892f, 1.2599f, 1.2599f};
  // Melody: scale steps of C major pentatonic above C5, one per beat (-1 rests).
  const int melody[64] = {0, 2, 4, -1, 4, 2, 0, -1, 5, 4, 2, 4, 0, -1, -1, -1,
                          2, 4, 5, 7, 5, 4, 2, -1, 4, 2, 1, 2, 0, -1, -1, -1,
                          4, 5, 7, 5, 4, -1, 2, 4, 5, 4, 2, 0, 1, -1, -1, -1,
                          0, 2, 4, 2, 5, 4, 2, 1, 2, 1, 0, -1, 0, -1, -1, -1};
  const float scale[8] = {523.25f, 587.33f, 659.25f, 783.99f, 880.0f, 1046.5f, 1174.66f, 1318.5f};
  const size_t n = c->samples.size();
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const int beat = static_cast<int>(t / kBeat);
    const int bar = beat / 4;
    const float in_bar = t - bar * 4 * kBeat;
    const float r = roots[bar % 4];
    // The pad swells in and out with each bar so the chord changes are soft.
    const float pad_env = 0.6f + 0.4f * std::sin(3.14159265f * in_bar / (4 * kBeat));
    const float pad = pad_env * (0.5f * std::sin(kTau * r * t) + 0.3f * std::sin(kTau * r * thirds[bar % 4] * t) +
                                 0.3f * std::sin(kTau * r * 1.4983f * t) + 0.12f * std::sin(kTau * r * 2 * t));
    float lead = 0;
    const int step = melody[beat % 64];
    if (step >= 0) {
      const float tn = t - beat * kBeat;
      const float f = scale[step] / 2;
      lead = std::exp(-tn * 4.0f) * (std::sin(kTau * f * tn) + 0.25f * std::sin(kTau * 2 * f * tn)) *
             std::min(1.0f, tn * 200);
    }
    c->samples[i] = volume * (0.35f * pad + 0.45f * lead);
  }
  soften(*c, 0.01f, 0.01f);
  return c;
}

}  // namespace gy::synth
