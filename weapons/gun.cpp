/*
 * Decides every frame whether the gun fires, and carries out the shot. The messages only set
 * `custom_control` and `fire_c`; update() reads them, so a press takes effect at the next update.
 * fire() clears `can` and starts reload(), which sets it again, and this pair alone spaces the
 * shots. on_create() looks up the muzzle, sound, flash and tally that the other methods use, and
 * each of these may be missing.
 */
#include "weapons/gun.h"

#include "machine/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "weapons/ice_bullet.h"
#include "weapons/messages.h"
#include "weapons/weapon_stats.h"

namespace gy {

void gun::handlers(Handlers<gun>& h) {
  h.on(msg::CustomControl, &gun::custom);
  h.on(msg::CustomDrive, &gun::custom_go);
}

void gun::on_create() {
  gun_inst = obj().find(part::Muzzle);
  aud = obj().get<AudioSource>();
  if (need_fire)
    if (SceneObject* f = obj().find(part::MuzzleFlash)) emiter = f->get<ParticleSystem>();
  if (onse_shoot) rocket = obj().find(part::Rocket);
  if (AudioSystem* audio = AudioSystem::of(scene()); audio && !shot_sound.empty()) sound_ = audio->clip(shot_sound);
  tally = weapon_stats::find(scene());
}

void gun::custom(bool on) { custom_control = on; }

void gun::custom_go(int direction) {
  // Both directions of a two-way control fire; a value other than 1, -1 or 0 leaves the state as
  // it was.
  if (direction == 1 || direction == -1) fire_c = true;
  else if (direction == 0) fire_c = false;
}

bool gun::enemy_in_sight() {
  PhysicsWorld* world = PhysicsWorld::of(scene());
  if (!world || !gun_inst) return false;
  // Emptied first, so that nothing of the previous ray is left when this one misses.
  hit = RaycastHit{};
  // Shots in flight are triggers: the ray looks through them at what they fly towards.
  if (!world->raycast(gun_inst->position(), obj().forward(), kAimRange, kAllLayers, &hit, QueryTriggers::Ignore))
    return false;
  SceneObject* o = hit.object();
  return o && o->tag == tag::Enemy;
}

bool gun::in_editor() const {
  // On the stage the machine's root body is held still until play begins.
  const SceneObject* top = obj().top();
  // A gun that is its own top, or stands under a top of another name, is never held back here.
  if (top == &obj() || top->name != part::Root) return false;
  const RigidBody* body = top->get<RigidBody>();
  return body && body->is_kinematic;
}

void gun::update(float) {
  if (launched || !can || in_editor()) return;
  if (!custom_control) {
    if (enemy_in_sight()) fire();
  } else if (fire_c) {
    fire();
  }
}

Routine gun::reload() {
  co_await wait(range);
  can = true;
}

void gun::fire() {
  can = false;
  start_routine(reload());
  ++shots_fired;
  if (weapon_stats* s = weapon_stats::at(tally)) ++s->shots;
  if (aud && sound_) aud->play_one_shot(sound_);
  if (need_fire && emiter) {
    emiter->emit(kFlashParticles);
    emiter->play();
  }
  if (onse_shoot) {
    // Set even when no rocket was found, so update() stops for good after one launch.
    launched = true;
    if (rocket) {
      if (auto* r = rocket->get<ice_bullet>()) r->tally = tally;
      rocket->send(msg::Launch);
    }
    return;
  }
  if (!bullet || !gun_inst) return;
  SceneObject* shot = scene().spawn(*bullet, gun_inst->position(), gun_inst->rotation());
  // The shot counts its own hits through this reference.
  if (auto* b = shot->get<ice_bullet>()) b->tally = tally;
}

}  // namespace gy
