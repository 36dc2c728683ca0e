/*
 * Emits, ages and moves particles on the CPU, one simulate() step at a time. A step first ages and
 * moves the particles already out, then turns elapsed time and travelled distance into new ones
 * through emit() and spawn_one(). play() resets the emission counters, which carry fractions of a
 * particle from step to step. After stop() the steps go on moving what is out. The random draws
 * come from one generator that on_create() seeds from the configured seed.
 */
#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"

namespace gy {

// Copies draw with their template's material (made first, so all of them share one).
void ParticleSystem::share_assets(Component& copy) const { static_cast<ParticleSystem&>(copy).material_ = material(); }

void ParticleSystem::fields(FieldVisitor& f) {
  f("looping", looping);
  f("alpha_blend", alpha_blend);
  f("play_on_awake", play_on_awake);
  f("duration", duration);
  f("max_particles", max_particles);
  f("start_lifetime", start_lifetime);
  f("start_speed", start_speed);
  f("start_size", start_size);
  f("lifetime_spread", lifetime_spread);
  f("speed_spread", speed_spread);
  f("size_spread", size_spread);
  f("start_color", start_color);
  f("gravity", gravity);
  f("rate_over_time", rate_over_time);
  f("rate_over_distance", rate_over_distance);
  f("velocity_over_lifetime", velocity_over_lifetime);
  f("shape_angle", shape_angle);
  f("shape_radius", shape_radius);
  f("end_size", end_size);
  f("fade_out", fade_out);
  f("world_space", world_space);
  f("tint", tint);
  f("seed", seed);
}

const MaterialPtr& ParticleSystem::material() const {
  // The tint is read only here, so changing it once a material exists has no effect on the
  // particles' material.
  if (!material_) material_ = make_additive(tint);
  return material_;
}

void ParticleSystem::on_create() {
  rng_ = static_cast<uint32_t>(seed) * 2654435761u + 1;
  if (play_on_awake) play();
}

void ParticleSystem::play() {
  // Particles of an earlier play stay out. Forgetting the last position keeps a move made between
  // two plays from counting as travelled distance.
  playing_ = true;
  play_time_ = 0;
  time_accum_ = 0;
  distance_accum_ = 0;
  has_last_position_ = false;
}

void ParticleSystem::stop() { playing_ = false; }

void ParticleSystem::clear() { particles_.clear(); }

float ParticleSystem::random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The low 24 bits fit a float exactly, so the result runs from 0 up to, but never reaches, 1.
  return (rng_ & 0xFFFFFF) / static_cast<float>(0x1000000);
}

float ParticleSystem::spread(float value, float fraction) {
  return value * (1 + std::clamp(fraction, 0.0f, 1.0f) * (random01() * 2 - 1));
}

void ParticleSystem::spawn_one() {
  if (static_cast<int>(particles_.size()) >= std::clamp(max_particles, 0, 100000)) return;
  // A direction in the cone around forward (+z), uniform over the cap.
  const float half = glm::radians(std::clamp(shape_angle, 0.0f, 180.0f));
  // Equal steps of the cosine cover equal areas of a sphere, hence the even draw. A half-angle of
  // 0 gives cos_t = 1, a straight jet.
  const float cos_t = 1 - random01() * (1 - std::cos(half));
  const float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
  const float phi = random01() * 2 * kPi;
  Vec3 dir(sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t);
  Vec3 offset(random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1);
  if (glm::dot(offset, offset) > 1) offset = glm::normalize(offset);
  offset *= shape_radius;
  Particle p;
  if (world_space && object()) {
    const Quat q = obj().rotation();
    dir = q * dir;
    p.position = obj().position() + q * offset;
  } else {
    p.position = offset;
  }
  p.velocity = dir * spread(start_speed, speed_spread);
  // The renderer divides age by lifetime, so this must stay above zero.
  p.lifetime = std::max(spread(start_lifetime, lifetime_spread), 1e-3f);
  p.size = std::max(spread(start_size, size_spread), 0.0f);
  p.color = start_color;
  particles_.push_back(p);
}

void ParticleSystem::emit(int count) {
  for (int i = 0; i < count; ++i) spawn_one();
}

void ParticleSystem::simulate(float dt) {
  if (dt < 0) dt = 0;
  // Age and move what is out; the dead go by swapping with the last.
  const Vec3 g(0, -9.81f * gravity, 0);
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // i stays where it is, because the particle moved into this place has not been stepped yet.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity += g * dt;
    p.position += (p.velocity + velocity_over_lifetime) * dt;
    ++i;
  }
  if (!playing_) return;
  play_time_ += dt;
  time_accum_ += rate_over_time * dt;
  if (rate_over_distance > 0 && object()) {
    const Vec3 pos = obj().position();
    if (has_last_position_) distance_accum_ += glm::length(pos - last_position_) * rate_over_distance;
    last_position_ = pos;
    has_last_position_ = true;
  }
  // Whole particles are emitted and fractions kept: a rate of 10 with dt 0.25 adds 2.5, so 2 go
  // out and 0.5 waits.
  const int n = static_cast<int>(time_accum_) + static_cast<int>(distance_accum_);
  time_accum_ -= std::floor(time_accum_);
  distance_accum_ -= std::floor(distance_accum_);
  emit(n);
  if (!looping && play_time_ >= duration) playing_ = false;
}

}  // namespace gy
