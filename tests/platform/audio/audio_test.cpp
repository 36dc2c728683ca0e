#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/synth.h"
#include "platform/audio/wav.h"

namespace {

// A silent scene: every frame is 1/60 s of real time.
struct AudioScene : ::testing::Test {
  gy::Scene scene;
  gy::AudioSystem audio{scene, gy::AudioBackend::Null};
  gy::AudioSource* source(gy::ClipPtr clip) {
    auto* s = scene.create("speaker")->add<gy::AudioSource>();
    s->set_clip(std::move(clip));
    return s;
  }
  void run_seconds(float s) { scene.run_frames(static_cast<int>(std::lround(s * 60)), 1.0f / 60); }
};

std::shared_ptr<gy::AudioClip> ramp(int frames, int channels, int rate = 8000) {
  auto c = std::make_shared<gy::AudioClip>();
  c->sample_rate = rate;
  c->channels = channels;
  for (int i = 0; i < frames * channels; ++i) c->samples.push_back(((i * 37) % 200 - 100) / 128.0f);
  return c;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

int zero_crossings(const std::vector<float>& stereo) {
  int n = 0;
  for (size_t i = 2; i < stereo.size(); i += 2) n += (stereo[i - 2] < 0) != (stereo[i] < 0);
  return n;
}

}  // namespace

TEST(AudioClips, SynthesisedClipsHaveTheirLengthAndStayInRange) {
  struct Row {
    const char* what;
    gy::ClipPtr clip;
    float seconds;
  };
  const Row rows[] = {
      {"tone", gy::synth::tone(440, 0.5f, 0.5f, gy::synth::Wave::Square), 0.5f},
      {"noise", gy::synth::noise_burst(0.3f), 0.3f},
      {"engine", gy::synth::engine_hum(1, 55), 1.0f},
      {"explosion", gy::synth::explosion(1.5f), 1.5f},
      {"click", gy::synth::click(), 0.025f},
      {"gunshot", gy::synth::gunshot(0.35f), 0.35f},
      {"whoosh", gy::synth::whoosh(1.1f), 1.1f},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(r.clip) << r.what;
    EXPECT_EQ(r.clip->channels, 1) << r.what;
    EXPECT_NEAR(r.clip->length(), r.seconds, 0.002f) << r.what;
    float peak = 0;
    for (float s : r.clip->samples) {
      ASSERT_LE(std::abs(s), 1.0f) << r.what;
      peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 0.1f) << r.what;
    EXPECT_LT(std::abs(r.clip->samples.front()), 0.05f) << r.what << " starts with a click";
  }
  // The hum loops without a seam: the step from its last sample to its first is no bigger than
  // the steps within it.
  const auto hum = gy::synth::engine_hum(1, 55);
  float biggest = 0;
  for (size_t i = 1; i < hum->samples.size(); ++i) biggest = std::max(biggest, std::abs(hum->samples[i] - hum->samples[i - 1]));
  EXPECT_LE(std::abs(hum->samples.back() - hum->samples.front()), biggest + 1e-6f);
}

TEST(AudioClips, WavFilesRoundTripAndBadOnesAreRefused) {
  auto src = ramp(100, 2, 22050);
  const std::vector<uint8_t> good = gy::encode_wav16(*src);
  const auto back = gy::parse_wav(good);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_EQ(back.clip->channels, 2);
  EXPECT_EQ(back.clip->sample_rate, 22050);
  ASSERT_EQ(back.clip->samples.size(), src->samples.size());
  for (size_t i = 0; i < src->samples.size(); ++i) EXPECT_NEAR(back.clip->samples[i], src->samples[i], 1.0f / 16000);

  // An 8-bit mono file with an unknown chunk before its data, and an odd-sized chunk padded.
  std::vector<uint8_t> eight = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'L', 'I', 'S', 'T', 3, 0,
                                0, 0, 'a', 'b', 'c', 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 128, 255, 0, 192};
  put32(eight, 4, static_cast<uint32_t>(eight.size() - 8));
  const auto e = gy::parse_wav(eight);
  ASSERT_TRUE(e.ok()) << e.error;
  ASSERT_EQ(e.clip->samples.size(), 4u);
  EXPECT_FLOAT_EQ(e.clip->samples[0], 0);
  EXPECT_FLOAT_EQ(e.clip->samples[2], -1);
  EXPECT_FLOAT_EQ(e.clip->samples[3], 0.5f);

  // Each row breaks one thing in the good file (header offsets: fmt at 20, data size at 40).
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto with = [&](auto change) {
    std::vector<uint8_t> b = good;
    change(b);
    return b;
  };
  const Bad bad[] = {
      {"empty", {}},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"not RIFF", with([](auto& b) { b[0] = 'X'; })},
      {"not WAVE", with([](auto& b) { b[8] = 'A'; })},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 10)},
      {"data size past the end", with([](auto& b) { put32(b, 40, 0x7FFFFFF0); })},
      {"format chunk too small", with([](auto& b) { put32(b, 16, 8); })},
      {"compressed format", with([](auto& b) { put16(b, 20, 2); })},
      {"no channels", with([](auto& b) { put16(b, 22, 0); })},
      {"six channels", with([](auto& b) { put16(b, 22, 6); })},
      {"rate zero", with([](auto& b) { put32(b, 24, 0); })},
      {"12-bit samples", with([](auto& b) { put16(b, 34, 12); })},
      {"block size wrong", with([](auto& b) { put16(b, 32, 3); })},
      {"byte rate wrong", with([](auto& b) { put32(b, 28, 1); })},
      {"half a frame of data", with([](auto& b) {
         put32(b, 40, 398);
         put32(b, 4, 36 + 398);
         b.resize(44 + 398);
       })},
      {"no data chunk", with([](auto& b) { std::memcpy(b.data() + 36, "junk", 4); })},
  };
  for (const Bad& b : bad) {
    const auto r = gy::parse_wav(b.bytes);
    EXPECT_FALSE(r.ok()) << b.what;
    EXPECT_FALSE(r.error.empty()) << b.what;
  }

  // From a file, named after it.
  const auto path = std::filesystem::temp_directory_path() / ("gearyard_horn_" + std::to_string(::getpid()) + ".wav");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), static_cast<long>(good.size()));
  const auto loaded = gy::load_wav(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  EXPECT_EQ(loaded.clip->name, path.stem().string());
  std::filesystem::remove(path);
  EXPECT_FALSE(gy::load_wav(path).ok());
}

TEST(AudioClips, MixingResamplesByPitchAndClipRate) {
  gy::Mixer m(8000);
  const auto tone = gy::synth::tone(200, 1);  // 44100 Hz clip into an 8000 Hz output
  std::vector<float> out(8000 * 2);
  const gy::VoiceId v = m.start(tone, 1, 1, false);
  m.mix(out.data(), 4000);
  const int at_pitch_1 = zero_crossings(std::vector<float>(out.begin(), out.begin() + 8000));
  EXPECT_NEAR(at_pitch_1, 200, 4);  // 0.5 s of 200 Hz
  m.set(v, 1, 2, false);
  m.mix(out.data(), 1600);  // 0.2 s of output reads 0.4 s of the clip: 400 Hz
  EXPECT_NEAR(zero_crossings(std::vector<float>(out.begin(), out.begin() + 3200)), 160, 4);
  EXPECT_TRUE(m.is_playing(v));
  m.mix(out.data(), 1600);  // the last 0.1 s of the clip, then silence
  EXPECT_FALSE(m.is_playing(v));
  EXPECT_EQ(out[3000], 0.0f);
  m.sweep();
  EXPECT_EQ(m.voice_count(), 0u);

  // Stereo keeps its sides apart; volume scales; a pile of loud voices is turned down as a whole
  // to just under full scale, never clipped.
  auto st = std::make_shared<gy::AudioClip>();
  st->sample_rate = 8000;
  st->channels = 2;
  st->samples.assign(200, 0.5f);
  for (size_t i = 1; i < st->samples.size(); i += 2) st->samples[i] = -0.5f;
  m.start(st, 0.5f, 1, true);
  m.mix(out.data(), 10);
  EXPECT_NEAR(out[4], 0.25f, 1e-6f);
  EXPECT_NEAR(out[5], -0.25f, 1e-6f);
  for (int i = 0; i < 9; ++i) m.start(st, 1, 1, true);
  m.mix(out.data(), 10);
  EXPECT_LE(out[4], 0.951f);
  EXPECT_GT(out[4], 0.9f);
  EXPECT_NEAR(out[4], -out[5], 1e-5f) << "both sides by the same gain";
}

TEST_F(AudioScene, SilentBackendKeepsTimeLikeTheDevice) {
  ASSERT_TRUE(audio.is_null());
  auto* once = source(gy::synth::tone(300, 0.5f));
  EXPECT_FLOAT_EQ(once->clip_length(), 0.5f);
  once->play();
  EXPECT_TRUE(once->is_playing());
  run_seconds(0.4f);
  EXPECT_TRUE(once->is_playing());
  EXPECT_NEAR(once->time(), 0.4f, 0.02f);
  run_seconds(0.2f);
  EXPECT_FALSE(once->is_playing());

  // Twice the pitch, half the time; looping never ends until stopped.
  auto* fast = source(gy::synth::tone(300, 0.5f));
  fast->pitch = 2;
  fast->play();
  auto* hum = source(audio.clip("engine"));
  hum->loop = true;
  hum->play();
  run_seconds(0.2f);
  EXPECT_TRUE(fast->is_playing());
  run_seconds(0.1f);
  EXPECT_FALSE(fast->is_playing());
  run_seconds(3);
  EXPECT_TRUE(hum->is_playing());
  // Pitch changed while playing reaches the voice at the end of the frame.
  hum->pitch = 0.5f;
  const float t0 = hum->time();
  run_seconds(0.5f);
  EXPECT_NEAR(std::fmod(hum->time() - t0 + hum->clip_length(), hum->clip_length()), 0.25f, 0.03f);
  hum->stop();
  EXPECT_FALSE(hum->is_playing());
  EXPECT_EQ(audio.mixer().voice_count(), 0u);
}

TEST_F(AudioScene, OneShotsNamedClipsAndRemoval) {
  // A source configured by name finds its clip in the library.
  auto* s = scene.create("gun")->add<gy::AudioSource>();
  s->clip_name = "explosion";
  EXPECT_NEAR(s->clip_length(), 1.5f, 0.01f);
  s->clip_name = "missing";
  EXPECT_NEAR(s->clip_length(), 1.5f, 0.01f);  // keeps the last clip it had
  EXPECT_FALSE(s->is_playing());

  // One-shots play on top of each other and count as playing.
  s->play_one_shot(audio.clip("click"), 0.5f);
  s->play_one_shot(gy::synth::tone(500, 0.3f));
  EXPECT_TRUE(s->is_playing());
  EXPECT_EQ(audio.mixer().voice_count(), 2u);
  run_seconds(0.1f);
  EXPECT_TRUE(s->is_playing());  // the tone still sounds
  run_seconds(0.3f);
  EXPECT_FALSE(s->is_playing());

  // Playing on awake, then the object goes: its voices stop with it.
  auto templ = std::make_shared<gy::SceneObject>("horn");
  auto* t = templ->add<gy::AudioSource>();
  t->clip_name = "engine";
  t->loop = true;
  t->play_on_awake = true;
  gy::SceneObject* horn = scene.spawn(*templ);
  EXPECT_TRUE(horn->get<gy::AudioSource>()->is_playing());
  scene.remove(horn);
  run_seconds(0.1f);
  EXPECT_EQ(audio.mixer().voice_count(), 0u);

  // A scene without an audio system: every call is accepted, nothing plays.
  gy::Scene bare;
  auto* quiet = bare.create("x")->add<gy::AudioSource>();
  quiet->set_clip(audio.clip("tone"));
  quiet->play();
  quiet->play_one_shot(audio.clip("click"));
  EXPECT_FALSE(quiet->is_playing());
  quiet->stop();
}

TEST(AudioDevice, OpensTheDeviceOrFallsBackToSilence) {
  // With or without a sound card the system works; without one it keeps time like the null one.
  gy::Scene scene;
  gy::AudioSystem audio(scene, gy::AudioBackend::Device);
  auto* s = scene.create("speaker")->add<gy::AudioSource>();
  s->set_clip(gy::synth::click());
  s->play();
  EXPECT_TRUE(s->is_playing());
  if (audio.is_null()) {
    scene.run_frames(6, 1.0f / 60);
    EXPECT_FALSE(s->is_playing());
  }
  EXPECT_EQ(gy::AudioSystem::of(scene), &audio);
}
