/*
 * Turns damage into motion: AddDamage() lowers the health and starts shudder() or, once nothing is
 * left, fall(), which later restores the dummy. They share `down`: while it is set, damage is
 * still counted but costs no health, and a shudder under way leaves the rotation to fall(). Both
 * routines turn from the upright pose kept by on_create().
 */
#include "weapons/target_dummy.h"

#include <cmath>

#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "weapons/messages.h"
#include "weapons/weapon_stats.h"

namespace gy {

void target_dummy::handlers(Handlers<target_dummy>& h) {
  h.on(msg::HitByShot, &target_dummy::AddDamage);
  h.on(msg::DeathFrozen, &target_dummy::ClodDead);
  h.on(msg::DeathLight, &target_dummy::DeadLite);
  h.on(msg::DeathInParts, &target_dummy::DeadOnParts);
  h.on(msg::DeathInHalves, &target_dummy::DeadOnHalfs);
  h.on(msg::DeathSmall, &target_dummy::DeadSmall);
}

void target_dummy::on_create() {
  health = energy;
  upright_ = obj().local_rotation();
}

void target_dummy::AddDamage(int d) {
  ++hits;
  damage_taken += d;
  if (down) return;
  health -= d;
  // With energy 5 and hits of 2, health goes 3, 1, -1, so the third hit fells it.
  if (health > 0) {
    // A hit during a shudder starts no second one, as both would set the same rotation.
    if (!shuddering_) start_routine(shudder());
    return;
  }
  down = true;
  ++falls;
  if (weapon_stats* s = weapon_stats::at(weapon_stats::find(scene()))) ++s->kills;
  start_routine(fall());
}

void target_dummy::heard(std::string_view death) {
  ++deaths_heard;
  last_death = death;
}
void target_dummy::ClodDead() { heard(msg::DeathFrozen); }
void target_dummy::DeadLite() { heard(msg::DeathLight); }
void target_dummy::DeadOnParts() { heard(msg::DeathInParts); }
void target_dummy::DeadOnHalfs() { heard(msg::DeathInHalves); }
void target_dummy::DeadSmall() { heard(msg::DeathSmall); }

Routine target_dummy::shudder() {
  // A quick wobble about the post, dying away.
  shuddering_ = true;
  for (float t = 0; t < kShudderSeconds; t += scene().delta_time()) {
    // The swing shrinks from 9 degrees to nothing: halfway, at 0.125 s, it is at most 4.5.
    const float a = 9.0f * std::sin(t * 60.0f) * (1 - t / kShudderSeconds);
    if (!down) obj().set_local_rotation(upright_ * euler(Vec3(a, 0, a * 0.5f)));
    co_await next_frame();
  }
  if (!down) obj().set_local_rotation(upright_);
  shuddering_ = false;
}

Routine target_dummy::fall() {
  // Out of the guns' sight while it lies: guns stop firing and shots fly over it.
  const std::string tag_was = obj().tag;
  obj().tag.clear();
  for (float t = 0; t <= kFallSeconds; t += scene().delta_time()) {
    const float k = t / kFallSeconds;
    // Squaring makes the fall gather speed: at half time it has tipped 21.25 of the 85 degrees.
    obj().set_local_rotation(upright_ * euler(Vec3(-85.0f * k * k, 0, 0)));
    co_await next_frame();
  }
  // The loop's last frame rarely lands on the full angle, so it is set exactly.
  obj().set_local_rotation(upright_ * euler(Vec3(-85.0f, 0, 0)));
  co_await wait(lie_time);
  for (float t = 0; t <= kFallSeconds; t += scene().delta_time()) {
    obj().set_local_rotation(upright_ * euler(Vec3(-85.0f * (1 - t / kFallSeconds), 0, 0)));
    co_await next_frame();
  }
  obj().set_local_rotation(upright_);
  obj().tag = tag_was;
  health = energy;
  down = false;
}

}  // namespace gy
