/*
 * Fires a lightning weapon through coroutines that share one target and one arc. A loop started at
 * creation shoots by itself while no control is bound, and a control message starts a single shot.
 * Both use the same discharge, which raises a flag for its short duration; meanwhile each frame
 * update redraws the arc with new random bends, and the kill message goes out at the end.
 */
#include "weapons/electro.h"

#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/render/line_renderer.h"
#include "platform/services/services.h"
#include "weapons/messages.h"
#include "weapons/weapon_stats.h"

namespace gy {

void electro::handlers(Handlers<electro>& h) {
  h.on(msg::CustomControl, &electro::custom);
  h.on(msg::CustomDrive, &electro::custom_go);
}

void electro::on_create() {
  tally = weapon_stats::find(scene());
  if (SceneObject* mouth = obj().find(part::WeaponMouth)) {
    LR = mouth->get<LineRenderer>();
    aud = mouth->get<AudioSource>();
  }
  if (LR) LR->set_position_count(1);
  start_routine(watch());
}

void electro::custom(bool on) {
  if (Services* s = scene().services()) s->log(std::string("custom ") + (on ? "True" : "False"));
  custom_control = on;
}

void electro::custom_go(int i) { start_routine(button_shot(i)); }

Vec3 electro::arc_start() const {
  SceneObject* mouth = LR ? LR->object() : nullptr;
  return mouth ? mouth->position() : obj().position();
}

void electro::search() {
  enemys.clear();
  const Vec3 here = obj().position();
  for (SceneObject* e : scene().find_all_with_tag(tag::Enemy)) enemys.emplace_back(e);
  // The first object in list order within range is taken, not the nearest.
  for (const ObjRef& e : enemys)
    if (e && glm::length(e->position() - here) < shoot_dist) {
      target = e;
      return;
    }
}

Routine electro::zap() {
  can = true;
  // Drawn at once as well as on each frame tick: at a low frame rate the 0.1 s may end before
  // another tick comes, and the arc would never be seen.
  if (target) build_arc();
  if (aud) aud->play();
  if (weapon_stats* s = weapon_stats::at(tally)) ++s->shots;
  co_await wait(kArcTime);
  can = false;
  // Tested again because the target may have gone during the wait; the shot is already counted,
  // the hit is not.
  if (target) {
    const Vec3 struck = target->position() + Vec3(0, kAimHeight, 0);
    if (sparks) scene().remove_after(scene().spawn(*sparks, struck, identity_quat()), kSparksLife);
    if (weapon_stats* s = weapon_stats::at(tally)) ++s->hits;
    target->send(msg::LightningDeath);
    ++zaps;
  }
  if (LR) LR->set_position_count(1);
}

Routine electro::watch() {
  while (true) {
    // The mode is read afresh on each pass, so a change can take up to a full recharge to show.
    if (!custom_control) search();
    if (!custom_control && target) {
      co_await zap();
      co_await wait(kRecharge);
    } else {
      co_await wait(kRecharge);
    }
  }
}

Routine electro::button_shot(int i) {
  if (i != 1 || !custom_can) co_return;
  // Cleared before any wait, so presses during the shot or recharge are dropped, not queued. A
  // press that finds no target still costs the recharge.
  custom_can = false;
  search();
  if (target) co_await zap();
  co_await wait(kRecharge);
  custom_can = true;
}

float electro::uniform(float lo, float hi) {
  // The distribution needs ordered bounds, and leg lengths can arrive reversed: length 2 with
  // variation 2 passes 4, then 2.
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_real_distribution<float>(lo, hi)(rng_);
}

void electro::update(float) {
  if (can && target) build_arc();
}

void electro::build_arc() {
  if (!LR) return;
  const Vec3 start = arc_start();
  const Vec3 aim = target->position() + Vec3(0, kAimHeight, 0);
  LR->set_position_count(1);
  LR->set_position(0, start);
  Vec3 p = start;
  int index = 1;
  while (glm::length(aim - p) > kArrive && index < kMaxArcPoints) {
    LR->set_position_count(index + 1);
    Vec3 d = glm::normalize(aim - p);
    d += Vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) * inaccuracy;
    // A bend that cancels the direction leaves nothing to normalize, so this leg goes straight.
    if (glm::length(d) < 1e-6f) d = glm::normalize(aim - p);
    d = glm::normalize(d) * uniform(arcLength * arcVariation, arcLength);
    p += d;
    LR->set_position(index, p);
    ++index;
  }
}

}  // namespace gy
