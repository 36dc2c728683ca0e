#include "weapons/flamethrower.h"

#include <algorithm>

#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/particle_system.h"
#include "weapons/answering.h"
#include "weapons/messages.h"
#include "weapons/weapon_stats.h"

namespace gy {

void flamethrower::handlers(Handlers<flamethrower>& h) {
  h.on(msg::CustomControl, &flamethrower::custom);
  h.on(msg::CustomDrive, &flamethrower::custom_go);
}

void flamethrower::on_create() {
  tally = weapon_stats::find(scene());
  if (SceneObject* mouth = obj().find(part::WeaponMouth)) {
    emiter = mouth->get<ParticleSystem>();
    aud = mouth->get<AudioSource>();
  }
}

void flamethrower::custom_go(int i) {
  if (i == 1 || i == -1) fire_c = true;
  else if (i == 0) fire_c = false;
}

SceneObject* flamethrower::sweep(float radius) {
  hit = RaycastHit{};
  PhysicsWorld* world = PhysicsWorld::of(scene());
  if (!world) return nullptr;
  // The flame passes over the machine's own blocks and wheels: a flamethrower on a deck would
  // otherwise graze the block in front of the one it stands on and never reach anything. Each block met is
  // stepped past (a sweep skips what it starts in) until something else or nothing is met.
  const SceneObject* own = obj().top();
  const Vec3 dir = obj().forward();
  Vec3 from = obj().position();
  float left = kReach;
  for (int i = 0; i < kMaxOwnBlocks; ++i) {
    RaycastHit h;
    if (!world->sphere_cast(from, radius, dir, left, kAllLayers, &h, QueryTriggers::Ignore) || !h.collider) return nullptr;
    SceneObject* o = h.collider->object();
    if (!on_machine(*o, *own)) {
      h.distance += kReach - left;
      hit = h;
      return o;
    }
    const float step = std::max(h.distance, 0.01f);
    from += dir * step;
    left -= step;
    if (left <= 0) return nullptr;
  }
  return nullptr;
}

void flamethrower::update(float dt) {
  if (!custom_control) {
    SceneObject* victim = sweep(kAutoRadius);
    if (victim && victim->tag == tag::Enemy) burn_step(victim, dt);
    else end_burst();
    return;
  }
  if (!fire_c) {
    end_burst();
    return;
  }
  burn_step(sweep(kBoundRadius), dt);
}

void flamethrower::burn_step(SceneObject* victim, float dt) {
  if (!looping) {
    looping = true;
    burned = ObjRef();
    if (weapon_stats* s = weapon_stats::at(tally)) ++s->shots;
    start_routine(sound_routine());
  }
  if (emiter && !emiter->is_playing()) emiter->play();
  if (temp_int_time < timer) {
    temp_timer += dt;
    if (temp_timer > kHeatStep) {
      temp_timer = 0;
      temp_int_time += kHeatStep;
    }
  }
  // Steps of 0.1 added up drift below the heat-up time they should reach; a hair's tolerance
  // keeps ten steps equal to one second.
  if (hot() && victim) {
    if (burned != victim && answers(*victim, mess)) {
      burned = victim;
      if (weapon_stats* s = weapon_stats::at(tally)) ++s->hits;
    }
    victim->send(mess);
    ++burns_sent;
  }
}

void flamethrower::end_burst() {
  looping = false;
  temp_timer = 0;
  temp_int_time = 0;
  if (emiter && emiter->is_playing()) emiter->stop();
}

namespace {
// Changing a source's clip ends what it played, so the next clip starts clean.
void change_clip(AudioSource& a, const std::string& clip, bool loop) {
  a.stop();
  a.clip_name = clip;
  a.loop = loop;
}
}  // namespace

Routine flamethrower::sound_routine() {
  // A new burst while the last one's sound still plays stays silent.
  if (!aud || aud->is_playing()) co_return;
  if (sounds.size() > 0) {
    change_clip(*aud, sounds[0], false);
    aud->play();
    co_await wait(aud->clip_length());
  }
  if (sounds.size() > 1) {
    change_clip(*aud, sounds[1], true);
  }
  while (looping) {
    if (!aud->is_playing()) aud->play();
    co_await wait(0.1);
  }
  if (sounds.size() > 2) {
    change_clip(*aud, sounds[2], false);
    if (!aud->is_playing()) aud->play();
  }
}

}  // namespace gy
