#pragma once
// An enemy cannon: it watches the player's machine within 50 units and fires enemy balls at it.
// A medium cannon turns its head about the vertical and its barrel up and down and fires when the
// machine stands in its line of fire; a small one has a fixed barrel and fires when the machine
// crosses that line; a big one fires volleys from all its barrels (the children of "barrels"),
// one barrel every 0.2 s and then a reload, while the machine is near, without aiming.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace gy {

struct AudioSource;

struct cannon_enemy : ComponentOf<cannon_enemy> {
  GY_COMPONENT_NAME("cannon_enemy")
  ObjRef player;            // the machine (tagged "Player"), found on creation
  Vec3 rel_dir{0, 0, 1};    // unit direction from the barrel to the machine
  ObjRef head;              // "head" (medium)
  ObjRef gun;               // "head/gun" (medium)
  Vec3 gun_euler{0};        // the barrel's last angles
  ObjRef gun_point;         // the muzzle: "head/gun/point" (medium) or "point" (small)
  RaycastHit hit;           // the last line-of-fire test
  ObjRef bullet;            // configured: the ball, an enemy-side projectile template
  ObjRef fire;              // configured: the muzzle flash template
  bool can_shot = true;     // ready to fire
  float shot_time = 1;      // configured: reload time [s]
  AudioSource* aud = nullptr;
  std::string shoot_sound;  // configured: the shot's clip
  float dist = 0;           // to the machine [units]
  bool litle = false;       // configured: small cannon
  bool medium = true;       // configured: medium cannon
  bool big = false;         // configured: big cannon
  std::vector<ObjRef> guns; // a big cannon's barrels

  // How far a cannon sees and shoots [units].
  static constexpr float kRange = 50;
  // A big cannon's pause after each barrel of a volley [s].
  static constexpr float kVolleyStep = 0.2f;

  int shots_fired = 0;      // balls fired so far (the state report and tests read it)

  void fields(FieldVisitor& f) override {
    f("bullet", bullet);
    f("fire", fire);
    f("shot_time", shot_time);
    f("shoot_sound", shoot_sound);
    f("litle", litle);
    f("medium", medium);
    f("big", big);
  }
  void on_create() override;
  void update(float dt) override;

 private:
  void aim_medium();
  bool in_line_of_fire(Vec3 from, Vec3 direction);
  void fire_from(SceneObject& muzzle);
  Routine shot();
  float distance_to_player() const;
};

}  // namespace gy
