/*
 * Drives the surroundings in two ways: routines started on creation wait between their steps
 * (music and one-shots), and per-tick updates write the view, the sun and the spinners. The
 * underwater view shares the renderer's fog and sky tint with the rest of the scene. It saves the
 * fog on the way down, overwrites it on each tick below, and gives it back once on the way up.
 */
#include "world/environment.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"

namespace gy {

// ---- music ----

void music::on_create() {
  aud = obj().get<AudioSource>();
  start_routine(fade_in());
}

Routine music::fade_in() {
  // The steps add to the source's starting volume, 20 × 0.05 = 1 in total; the first comes at
  // once, the last after 19 waits.
  for (int i = 0; i < 20; ++i) {
    if (aud) aud->volume += 0.05f;
    co_await wait(1);
  }
}

// ---- ambient one-shots ----

void sounds::on_create() {
  aud = obj().get<AudioSource>();
  start_routine(run());
}

Routine sounds::run() {
  AudioSystem* a = AudioSystem::of(scene());
  if (aud && a && !clips.empty()) {
    // A nonzero seed repeats the same pick from the same list.
    std::mt19937 rng(seed ? static_cast<uint32_t>(seed) : std::random_device{}());
    aud->play_one_shot(a->clip(clips[std::uniform_int_distribution<size_t>(0, clips.size() - 1)(rng)]));
  }
  co_await wait(2);
  if (aud) obj().remove_component(aud);
  aud = nullptr;
  // Comes last, so nothing after it touches this component's members.
  obj().remove_component(this);
}

// ---- the underwater view ----

void under_water::on_create() {
  water = scene().find_with_tag(tag::Water);
  if (water) normal_angle = water->euler_angles_world();
  if (Renderer* r = Renderer::of(scene())) {
    // Starting values only: the first descent saves the fog again.
    up_color = r->settings().fog_color;
    up_desteny = r->settings().fog_density;
  }
}

void under_water::update(float) {
  if (!water) return;
  Renderer* r = Renderer::of(scene());
  const bool was_below = below;
  below = obj().position().y < water->position().y;
  if (below) {
    if (r) {
      // The fog to come back to is the one on the way in: night may have changed it since.
      if (!was_below) {
        up_color = r->settings().fog_color;
        up_desteny = r->settings().fog_density;
      }
      r->settings().fog_color = under_water_color;
      r->settings().fog_density = under_water_desteny;
    }
    water->set_euler(under_water_angle);
    if (r && r->settings().sky) r->settings().sky->set_tint_color(underwater_color);
  } else {
    // Above water the fog is left to whoever sets it (the night switch), once it is given back.
    if (r && was_below) {
      r->settings().fog_color = up_color;
      r->settings().fog_density = up_desteny;
    }
    water->set_euler(normal_angle);
    if (r && r->settings().sky) r->settings().sky->set_tint_color(sky_color);
  }
}

// ---- the clock sun ----

Vec3 clock_light::angles_at(int hour, int minute) { return {19, std::abs(hour - 12) * 30.0f + minute * 0.5f, 0}; }

void clock_light::update(float) {
  Services* s = scene().services();
  const auto now = s ? s->now() : std::chrono::system_clock::now();
  const long off = Services::utc_offset_seconds(now);
  const long long local = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() + off;
  // The second modulo keeps negative times in 0 to 86399: −1 becomes 86399.
  const long long day = ((local % 86400) + 86400) % 86400;
  // At 15:30, day is 55800, giving hour 15, minute 30 and a heading of 3 × 30 + 15 = 105 degrees.
  rot = angles_at(static_cast<int>(day / 3600), static_cast<int>(day % 3600 / 60));
  obj().set_euler(rot);
}

// ---- spinners ----

void rotator::update(float dt) { obj().set_local_rotation(obj().local_rotation() * euler(speed * dt)); }

}  // namespace gy
