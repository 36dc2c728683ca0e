#pragma once
// WAV files (RIFF WAVE): PCM 8, 16, 24 or 32 bits, or 32-bit float, mono or stereo. The reader
// checks every size against the data it has, so a truncated, corrupt or hostile file gives an
// error and never a crash or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace gy {

// [Limit: 8000..192000 Hz, 1..2 channels, at most 64 MiB of sample data]
inline constexpr size_t kMaxWavDataBytes = 64u << 20;

struct WavResult {
  ClipPtr clip;
  std::string error;  // empty on success
  bool ok() const { return clip != nullptr; }
};

WavResult parse_wav(const uint8_t* data, size_t size);
inline WavResult parse_wav(const std::vector<uint8_t>& bytes) { return parse_wav(bytes.data(), bytes.size()); }
WavResult load_wav(const std::filesystem::path& path);

// A 16-bit PCM file of a clip (for tools and tests).
std::vector<uint8_t> encode_wav16(const AudioClip& clip);

}  // namespace gy
