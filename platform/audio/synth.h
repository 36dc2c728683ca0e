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
// A gunshot: a sharp crack of bright noise over a quick low thump, gone in a fraction of a second.
ClipPtr gunshot(float seconds = 0.35f, float volume = 0.8f, uint32_t seed = 5);
// A rocket leaving: a hiss of noise that swells and fades, under a falling whistle.
ClipPtr whoosh(float seconds = 1.1f, float volume = 0.6f, uint32_t seed = 9);
// A gas flame's roar, in three parts: the whoosh of lighting up, the steady roar that loops
// without a seam, and the sputter of going out.
enum class FlamePart { Start, Loop, End };
ClipPtr flame(FlamePart part, float volume = 0.6f, uint32_t seed = 21);
// An electric zap: a crackling buzz that snaps off.
ClipPtr zap(float seconds = 0.35f, float volume = 0.7f, uint32_t seed = 31);
// A short interface tick.
ClipPtr click(float volume = 0.5f);

// A coin picked up: two bright bell notes.
ClipPtr coin(float volume = 0.3f);
// A fire burning: low roar and pops (loops well enough).
ClipPtr crackle(float seconds = 3, float volume = 0.35f, uint32_t seed = 5);
// A small bird's call.
ClipPtr chirp(float volume = 0.12f, uint32_t seed = 3);
// The world's music: a calm loop of 40 s.
ClipPtr tune(float volume = 0.5f);

}  // namespace gy::synth
