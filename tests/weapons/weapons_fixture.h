#pragma once
// The real game on the shipped content, with the few objects a weapon case needs: weapon blocks
// copied from the catalogue and set anywhere in the world, and targets that note every message a
// weapon sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "editor/constructor.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"
#include "weapons/messages.h"

namespace gy::weapons_test {

// What a target heard, with the game time of each burn.
struct hit_log : ComponentOf<hit_log> {
  GY_COMPONENT_NAME("hit_log")
  int flames = 0, zaps = 0, cuts = 0, damage = 0, damage_messages = 0;
  std::vector<double> flame_times;
  static void handlers(Handlers<hit_log>& h) {
    h.on(msg::SetOnFire, &hit_log::Flame);
    h.on(msg::LightningDeath, &hit_log::ElectroDead);
    h.on(msg::BladeDeath, &hit_log::Dead);
    h.on(msg::Damage, &hit_log::Damage);
  }
  void Flame() {
    ++flames;
    flame_times.push_back(scene().time());
  }
  void ElectroDead() { ++zaps; }
  void Dead() { ++cuts; }
  void Damage(int d) {
    damage += d;
    ++damage_messages;
  }
};

struct World {
  scenarios::HeadlessGame g;
  explicit World(const std::string& name) : g("weapons-" + name) { EXPECT_TRUE(g.start_editor()) << g.error(); }

  Scene& scene() { return g.scene(); }
  nlohmann::json weapons_report() { return nlohmann::json::parse(state_report(g.game()))["weapons"]; }
  void seconds(double s) { g.game().frames(static_cast<int>(s * 60 + 0.5)); }
  void frames(int n) { g.game().frames(n); }

  SceneObject* catalogue(const std::string& key) {
    for (auto& t : g.editor().objs)
      if (t && t->name == key) return t.get();
    ADD_FAILURE() << "no block " << key;
    return nullptr;
  }
  // A copy of a catalogue block standing alone at `at`, looking along `forward`.
  SceneObject* block(const std::string& key, Vec3 at, Vec3 forward = {0, 0, 1}) {
    SceneObject* t = catalogue(key);
    if (!t) return nullptr;
    SceneObject* b = scene().spawn(*t, at, look_rotation(forward));
    b->name = key;
    return b;
  }
  // A box that notes what it hears; tagged "enemy" unless told otherwise, with a body if asked.
  hit_log* target(Vec3 at, bool enemy = true, float body_mass = 0, Vec3 size = Vec3(1)) {
    SceneObject* o = scene().create("target");
    o->set_position(at);
    if (enemy) o->tag = tag::Enemy;
    o->add<BoxCollider>()->size = size;
    if (body_mass > 0) o->add<RigidBody>()->mass = body_mass;
    auto* log = o->add<hit_log>();
    return log;
  }
  // The height of the ground below (x, z).
  float ground(float x, float z) {
    RaycastHit hit;
    PhysicsWorld* w = PhysicsWorld::of(scene());
    if (w && w->raycast(Vec3(x, 200, z), Vec3(0, -1, 0), 400, kAllLayers, &hit, QueryTriggers::Ignore)) return hit.point.y;
    return 0;
  }
};

}  // namespace gy::weapons_test
