#pragma once
// Sound for a scene: the mixer, the sound device, and the clips the content names.
//
// Backends: Device plays through SDL2's audio device; Null plays nothing but keeps time exactly
// as the device would, so a one-shot clip stops "playing" when its length has passed. The game
// must run without a sound card: when the device cannot be opened the system falls back to Null
// and writes one log line.
//
//   gy::AudioSystem audio(scene, headless ? gy::AudioBackend::Null : gy::AudioBackend::Device);
//   audio.add_clip("engine", gy::synth::engine_hum());
//   obj->add<gy::AudioSource>()->set_clip(audio.clip("engine"));
#include <map>
#include <string>
#include <string_view>

#include "platform/audio/mixer.h"
#include "platform/core/scene.h"

namespace gy {

enum class AudioBackend { Null, Device };

class AudioSystem : public SceneSystem {
 public:
  AudioSystem(Scene& scene, AudioBackend backend);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  bool is_null() const { return device_ == 0; }
  Mixer& mixer() { return mixer_; }
  const Mixer& mixer() const { return mixer_; }
  Scene& scene() const { return scene_; }

  // Clips by name: the built-in synthesised ones ("tone", "noise", "engine", "explosion",
  // "click", "coin", "bird", "music"...) and any added. Null for an unknown name.
  void add_clip(const std::string& name, ClipPtr clip);
  ClipPtr clip(std::string_view name) const;

  float master_volume() const { return mixer_.master_volume; }
  void set_master_volume(float v) { mixer_.master_volume = v < 0 ? 0 : v; }

  static AudioSystem* of(const Scene& scene);

  // SceneSystem: the silent backend moves its voices on by the real frame time; both sweep
  // ended voices and pass the sources' volume, pitch and looping on to their voices.
  void begin_frame(float real_dt) override;
  void end_frame() override;
  void on_component_added(Component* c) override;
  void on_component_removing(Component* c) override;
  void on_object_removing(SceneObject* o) override;

 private:
  static void callback(void* self, uint8_t* stream, int len);

  Scene& scene_;
  Mixer mixer_;
  uint32_t device_ = 0;
  std::map<std::string, ClipPtr, std::less<>> clips_;
  std::vector<struct AudioSource*> sources_;
  double pending_frames_ = 0;
};

}  // namespace gy
