#pragma once
// A sound: floating-point PCM samples, mono or stereo, at its own sample rate. Clips are shared
// and never change once made, so the mixer can read them from its own thread.
#include <memory>
#include <string>
#include <vector>

namespace gy {

struct AudioClip {
  std::string name;
  int sample_rate = 44100;     // frames a second
  int channels = 1;            // 1 or 2; stereo samples are interleaved left, right
  std::vector<float> samples;  // -1..1

  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  float length() const { return sample_rate > 0 ? static_cast<float>(frames()) / sample_rate : 0; }  // seconds
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace gy
