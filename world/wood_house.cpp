/*
 * Runs a house from its first hit to its removal. Messages reach the handlers, shots lower the
 * energy and a flame starts a timed routine, and all of these ways end in collapse(), which does
 * its work once. The handlers use the fire, pieces and sound that on_create() looked up.
 */
#include "world/wood_house.h"

#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_system.h"
#include "platform/services/services.h"
#include "world/messages.h"
#include "world/rewards.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {

void wood_house::handlers(Handlers<wood_house>& h) {
  h.on(msg::SetOnFire, &wood_house::Flame);
  h.on(msg::HitByShot, &wood_house::AddDamage);
  h.on(msg::DeathLight, &wood_house::DeadLite);
  h.on(msg::DeathInHalves, &wood_house::DeadOnHalfs);
  h.on(msg::DeathInParts, &wood_house::DeadOnParts);
}

void wood_house::on_create() {
  if (SceneObject* f = obj().find(part::HouseFire)) emitter = f->get<ParticleSystem>();
  home_fractured = obj().find(part::Pieces);
  if (home_fractured) bodies = home_fractured->get_all_in_children<RigidBody>(true);
  aud = obj().get<AudioSource>();
}

bool wood_house::burning() const { return emitter && emitter->is_emitting(); }

void wood_house::Flame() {
  if (!emitter) return;
  emitter->emit(kFlameParticles);
  // A house already alight gets just the extra burst of particles: a second burn() is not started,
  // so further flames leave the first 7 s timer as it is.
  if (emitter->is_emitting()) return;
  if (aud) aud->play();
  emitter->play();
  start_routine(burn());
}

Routine wood_house::burn() {
  co_await wait(kBurnTime);
  collapse(false);
}

void wood_house::AddDamage(int d) {
  // With energy 2, a hit of 1 leaves 1 and the house stands; the next leaves 0 and it collapses.
  energy -= d;
  if (energy <= 0) collapse(true);
}

void wood_house::collapse(bool blast) {
  if (fallen) return;
  fallen = true;
  Services* s = scene().services();
  if (blast && s) s->log("exp");
  pay_reward(scene(), money);
  world_tally::count(scene(), deed::HousesDestroyed);
  if (auto* c = obj().get<Collider>()) obj().remove_component(c);
  if (home_fractured) {
    home_fractured->set_active(true);
    // Detached before the house is removed below, so the pieces are no longer among its children
    // by then.
    home_fractured->set_parent(nullptr);
  }
  if (blast)
    for (RigidBody* b : bodies) {
      if (s) s->log(b->obj().name);
      b->add_explosion_force(kBlast, obj().position(), kBlastRadius);
    }
  scene().remove(&obj());
}

}  // namespace gy
