#pragma once
// A particle emitter: sparks, smoke, flame, dust. Particles start at the emitter, fly out in a
// cone around its forward axis, fall with gravity, change speed over their life, shrink or grow,
// fade, and die. They are drawn as camera-facing soft discs with an additive material.
//
// Emission: rate over time (particles a second while playing), rate over distance (particles a
// world unit the emitter moves while playing), and emit(n) bursts at any time.
// stop() ends emission; particles already out live on until their lifetime ends.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace gy {

struct Particle {
  Vec3 position{0};  // world space, or the emitter's space when not world_space
  Vec3 velocity{0};
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color;
};

struct ParticleSystem : ComponentOf<ParticleSystem> {
  GY_COMPONENT_NAME("ParticleSystem")

  // Configured.
  bool looping = true;
  bool play_on_awake = true;
  float duration = 5;             // seconds of emission of one non-looping play
  int max_particles = 1000;       // [Limit: 0..100000]
  float start_lifetime = 1;       // seconds
  float start_speed = 5;          // units per second
  float start_size = 0.5f;        // diameter, units
  float lifetime_spread = 0;      // 0..1: each particle's value varies by up to this fraction
  float speed_spread = 0;
  float size_spread = 0;
  Color start_color{1, 1, 1, 1};
  float gravity = 0;              // multiples of 9.81 units/s² downwards
  float rate_over_time = 10;      // particles per second
  float rate_over_distance = 0;   // particles per unit moved
  Vec3 velocity_over_lifetime{0}; // units/s added to every particle's own motion (smoke rising)
  float shape_angle = 25;         // cone half-angle around forward, degrees (0: a straight jet)
  float shape_radius = 0.1f;      // start points within this sphere around the emitter
  float end_size = 1;             // size multiplier at the end of life
  bool fade_out = true;           // alpha falls to zero over life
  bool world_space = true;
  Color tint{0.5f, 0.5f, 0.5f, 0.5f};  // the additive material's tint
  // Blended over the picture by the particles' own colour and alpha instead of added: dust and
  // smoke that darken what is behind them, where added light would glow.
  bool alpha_blend = false;
  int seed = 1;

  void fields(FieldVisitor& f) override;

  void play();
  void stop();   // stop emitting
  void clear();  // remove every particle
  void emit(int count);
  bool is_playing() const { return playing_; }
  bool is_emitting() const { return playing_; }
  bool is_alive() const { return playing_ || !particles_.empty(); }
  size_t particle_count() const { return particles_.size(); }
  const std::vector<Particle>& particles() const { return particles_; }
  float play_time() const { return play_time_; }

  // The additive material (made from `tint` on first use, shared by copies).
  const MaterialPtr& material() const;
  void set_material(MaterialPtr m) { material_ = std::move(m); }

  // Advances by dt seconds (the frame tick calls it with the frame time).
  void simulate(float dt);

  void on_create() override;
  void update(float dt) override { simulate(dt); }
  void share_assets(Component& copy) const override;

 private:
  void spawn_one();
  float random01();
  float spread(float value, float fraction);

  std::vector<Particle> particles_;
  mutable MaterialPtr material_;
  bool playing_ = false;
  float play_time_ = 0;
  float time_accum_ = 0;
  float distance_accum_ = 0;
  Vec3 last_position_{0};
  bool has_last_position_ = false;
  uint32_t rng_ = 1;
};

}  // namespace gy
