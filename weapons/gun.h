#pragma once
// A gun block. It aims along its block's forward axis and fires by itself while something tagged
// "enemy" lies within 10 units in front of its muzzle, or, once a custom button has taken it over,
// while that button is held. Each shot waits out the reload time `range`. A gun spawns a copy of
// `bullet` at its muzzle per shot; a rocket launcher (`onse_shoot`) instead sends its one rocket
// off, once, and is spent. Guns on the machine fire only in play, not while it is being built.
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace gy {

struct AudioSource;
struct ParticleSystem;

struct gun : ComponentOf<gun> {
  GY_COMPONENT_NAME("gun")
  // How far the aiming ray reaches from the muzzle [units].
  static constexpr float kAimRange = 10;
  // Particles the muzzle flash throws at once per shot.
  static constexpr int kFlashParticles = 50;

  RaycastHit hit;               // the last aiming ray's result
  ObjRef bullet;                // projectile template spawned per shot (configured)
  bool can = true;              // ready to fire
  ObjRef gun_inst;              // the muzzle: the child "gun"
  AudioSource* aud = nullptr;   // the block's own audio source
  std::string shot_sound;       // the clip played on every shot (configured)
  bool custom_control = false;  // a custom button has taken the gun over
  bool fire_c = false;          // that button is held
  bool need_fire = false;       // the gun has a muzzle flash (configured)
  ParticleSystem* emiter = nullptr;  // the flash: the child "fire"
  float range = 3;              // reload time [s] (configured)
  bool onse_shoot = false;      // a single-shot rocket launcher (configured)
  bool launched = false;        // the rocket has gone
  ObjRef rocket;                // the child "rocket" of a launcher

  ObjRef tally;                 // the scene's weapon tally, when it has one
  long long shots_fired = 0;    // shots of this gun (tests and the state report)

  static void handlers(Handlers<gun>& h);
  void fields(FieldVisitor& f) override {
    f("bullet", bullet);
    f("shot_sound", shot_sound);
    f("need_fire", need_fire);
    f("range", range);
    f("onse_shoot", onse_shoot);
  }
  void on_create() override;
  void update(float dt) override;

  void custom(bool on);
  void custom_go(int direction);

  // Whether the aiming ray sees an enemy now (casts the ray and keeps its result in `hit`).
  bool enemy_in_sight();
  void fire();
  // A gun on a machine still being built holds its fire.
  bool in_editor() const;

 private:
  Routine reload();
  ClipPtr sound_;
};

}  // namespace gy
