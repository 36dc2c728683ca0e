#pragma once
// Sounds made at start-up instead of shipped as files. Each starts and ends softly (no clicks);
// the engine hum is a whole number of cycles long, so it loops without a seam.
#include <cstdint>

#include "platform/audio/audio_clip.h"

namespace gy::synth {

enum class Wave { Sine, Square, Saw, Triangle };

inline constexpr int kRate = 44100;

ClipPtr tone(float frequency, float seconds, float volume = 0.5f, Wave wave = Wave::Sine);
// White noise falling away exponentially (hits, splashes).
ClipPtr noise_burst(float seconds, float volume = 0.6f, uint32_t seed = 1);
// A looping motor: a low fundamental with a few harmonics and a little roughness.
ClipPtr engine_hum(float seconds = 1, float base_frequency = 55, float volume = 0.5f);
// A deep boom: low rumble sweeping down under filtered noise.
ClipPtr explosion(float seconds = 1.5f, float volume = 0.9f, uint32_t seed = 7);
// A short interface tick.
ClipPtr click(float volume = 0.5f);

}  // namespace gy::synth
