#include "world/cannon_enemy.h"

#include <cmath>

#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_world.h"

namespace gy {

void cannon_enemy::on_create() {
  player = scene().find_with_tag(tag::Machine);
  head = obj().find(part::TurretHead);
  gun = head ? head->find(part::Barrel) : nullptr;
  gun_point = medium && gun ? gun->find(part::CannonMuzzle) : obj().find(part::CannonMuzzle);
  aud = obj().get<AudioSource>();
  if (SceneObject* barrels = obj().find(part::Barrels))
    for (const auto& b : barrels->children()) guns.emplace_back(b.get());
}

float cannon_enemy::distance_to_player() const {
  if (!player) return INFINITY;
  return glm::length(player->position() - obj().position());
}

void cannon_enemy::update(float) {
  if (medium) {
    dist = distance_to_player();
    if (dist < kRange) aim_medium();
  }
  if (litle) {
    dist = distance_to_player();
    if (dist < kRange && can_shot && gun_point && in_line_of_fire(gun_point->position(), gun_point->forward())) {
      can_shot = false;
      start_routine(shot());
    }
  }
  if (big) {
    dist = distance_to_player();
    if (dist < kRange && can_shot) {
      can_shot = false;
      start_routine(shot());
    }
  }
}

void cannon_enemy::aim_medium() {
  if (!head || !gun) return;
  const Vec3 to = player->position() - gun->position();
  if (glm::length(to) < 1e-4f) return;
  rel_dir = glm::normalize(to);
  // The head turns only about the vertical.
  head->set_rotation(look_rotation(rel_dir));
  head->set_euler({0, head->euler_angles_world().y, 0});
  // The barrel points at most 3 degrees down and 20 degrees up.
  gun->set_rotation(look_rotation(rel_dir));
  Vec3 e = gun->euler_angles_world();
  if (e.x > 3 && e.x < 100) e.x = 3;
  else if (e.x > 100 && e.x < 340) e.x = 340;
  gun_euler = {e.x, e.y, 0};
  gun->set_euler(gun_euler);
  if (can_shot && gun_point && in_line_of_fire(gun_point->position(), gun->forward())) {
    can_shot = false;
    start_routine(shot());
  }
}

bool cannon_enemy::in_line_of_fire(Vec3 from, Vec3 direction) {
  PhysicsWorld* physics = PhysicsWorld::of(scene());
  if (!physics) return false;
  // Coins and other trigger volumes do not stand in the way of a ball.
  if (!physics->raycast(from, direction, kRange, kAllLayers, &hit, QueryTriggers::Ignore)) return false;
  SceneObject* top = hit.object() ? hit.object()->top() : nullptr;
  return top && (top->tag == tag::Machine || top->name == part::MovingPart);
}

void cannon_enemy::fire_from(SceneObject& muzzle) {
  if (aud && !shoot_sound.empty())
    if (AudioSystem* a = AudioSystem::of(scene())) aud->play_one_shot(a->clip(shoot_sound));
  const Vec3 p = muzzle.position();
  const Quat q = muzzle.rotation();
  if (fire) scene().spawn(*fire, p, q);
  if (bullet) scene().spawn(*bullet, p, q);
  ++shots_fired;
}

Routine cannon_enemy::shot() {
  if (can_shot) co_return;
  if (medium || litle) {
    if (gun_point) fire_from(*gun_point);
    co_await wait(shot_time);
    can_shot = true;
  } else if (big) {
    // A volley: barrel after barrel, then the reload. Marked ready after each barrel, volleys
    // would start volleys of their own without end (each volley one per barrel), a stream of
    // balls that grows every fraction of a second.
    std::vector<ObjRef> barrels = guns;
    for (const ObjRef& b : barrels) {
      if (!b) continue;
      SceneObject* muzzle = b->find(part::CannonMuzzle);
      fire_from(muzzle ? *muzzle : *b);
      co_await wait(kVolleyStep);
    }
    co_await wait(shot_time);
    can_shot = true;
  }
}

}  // namespace gy
