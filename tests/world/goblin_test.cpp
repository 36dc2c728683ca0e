// Goblins, their spawner and chickens on a small scene: a floor with a navigation mesh, a machine
// stand-in tagged as the machine, a camera that counts the money it is paid and a spawner that
// counts the deaths reported to it.
#include <gtest/gtest.h>

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/particle_system.h"
#include "world/ai.h"
#include "world/chiken.h"
#include "world/enemy_spawn.h"
#include "world/messages.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {
namespace {

// Counts what it is told.
struct counter : ComponentOf<counter> {
  GY_COMPONENT_NAME("counter")
  int money = 0, payments = 0, deaths = 0;
  // Goblin and chicken deaths share one handler, so deaths is a single total for both kinds.
  static void handlers(Handlers<counter>& h) {
    h.on(msg::AddMoney, &counter::AddMoney);
    h.on(msg::GoblinDied, &counter::IamDead);
    h.on(msg::ChickenDied, &counter::IamDead);
  }
  void AddMoney(int m) {
    money += m;
    ++payments;
  }
  void IamDead() { ++deaths; }
};

// Measures over the ground plane only, so a goblin settling in height does not count as having
// moved.
float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

struct Creatures : ::testing::Test {
  Scene scene;
  // physics and nav are built from scene, so scene has to stay declared above them: members are
  // constructed in this order and destroyed in reverse.
  PhysicsWorld physics{scene};
  NavigationWorld nav{scene};
  counter* camera = nullptr;
  counter* spawner = nullptr;
  SceneObject* machine = nullptr;
  SceneObject* remains = nullptr;

  Creatures() {
    SceneObject* floor = scene.create("floor");
    // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height the tests place
    // goblins at; it reaches 60 units from the origin in x and z.
    floor->set_position({0, -0.5f, 0});
    floor->add<BoxCollider>()->size = {120, 1, 120};
    SceneObject* w = scene.create(std::string(part::World));
    w->add<world_tally>();
    SceneObject* cam = scene.create("camera");
    cam->tag = tag::MainCamera;
    camera = cam->add<counter>();
    SceneObject* sp = scene.create("spawner");
    sp->tag = tag::Respawn;
    spawner = sp->add<counter>();
    machine = scene.create("root");
    machine->tag = tag::Machine;
    // 40 units from the origin is beyond the default wake distance of 30, so a goblin created near
    // the origin stays idle unless a test brings the machine closer.
    machine->set_position({0, 0.6f, 40});
    machine->add<RigidBody>()->is_kinematic = true;
    machine->add<BoxCollider>()->size = {2, 1, 3};
    // Frozen remains, to tell the frost death from the light one.
    auto frozen = std::make_shared<SceneObject>("frozen");
    // remains is a plain pointer and the local shared pointer ends with the constructor, so the
    // scene has to hold the template from here on.
    scene.add_template(frozen);
    remains = frozen.get();
  }
  // A failed ASSERT leaves only this helper, not the calling test. Colliders meant to shape the
  // mesh, such as the walls, must be placed before the call.
  void build_mesh() { ASSERT_TRUE(nav.build(NavMeshSettings{})); }
  void walls_round(Vec3 c, float half) {
    // Each wall is half a unit longer than the square's side, so the corners close: with half = 5
    // a wall runs from -5.25 to 5.25 and meets its neighbours' outer faces. The first entry spells
    // out std::pair because the type of the whole list is deduced from it.
    for (auto [at, size] : {std::pair{Vec3(c.x, 1, c.z - half), Vec3(2 * half + 0.5f, 2, 0.5f)},
                            {Vec3(c.x, 1, c.z + half), Vec3(2 * half + 0.5f, 2, 0.5f)},
                            {Vec3(c.x - half, 1, c.z), Vec3(0.5f, 2, 2 * half + 0.5f)},
                            {Vec3(c.x + half, 1, c.z), Vec3(0.5f, 2, 2 * half + 0.5f)}}) {
      SceneObject* o = scene.create("wall");
      o->set_position(at);
      o->add<BoxCollider>()->size = size;
    }
  }
  // A goblin as its template would make it: configured first, then created.
  ai* goblin(Vec3 at, int energy = 1, bool spear = false, float wake = 30) {
    // While creation is suspended the fields, the agent, the collider and the flame child can all
    // be put in place; create_components then starts them together. Without this the goblin would
    // be created before its energy, spear and distance were set.
    scene.set_creation_suspended(true);
    SceneObject* o = scene.create("goblin_template_copy");
    o->tag = tag::Enemy;
    o->set_position(at);
    auto* g = o->add<ai>();
    g->energy = energy;
    g->spear_man = spear;
    g->money = 10;
    g->attak_dist = wake;
    g->cold_dead = remains;
    o->add<NavigationAgent>()->radius = 0.4f;
    auto* c = o->add<CapsuleCollider>();
    c->center = {0, 0.75f, 0};
    SceneObject* flame = scene.create(std::string(part::GoblinFlame), o);
    auto* ps = flame->add<ParticleSystem>();
    // The flame starts silent, so emission seen later in a test comes from the goblin being set on
    // fire.
    ps->play_on_awake = false;
    scene.set_creation_suspended(false);
    scene.create_components(o);
    return g;
  }
  // Steps of 0.02 s, fifty to the second: run(0.1f) is five frames. The cast drops any part of a
  // frame.
  void run(float seconds) { scene.run_frames(static_cast<int>(seconds * 50), 0.02f); }
  int frozen_copies() const {
    int n = 0;
    for (const auto& r : scene.roots()) n += r->name == "frozen" ? 1 : 0;
    return n;
  }
};

TEST_F(Creatures, SpearMenNeverRunFastAndTheOthersNeverWalk) {
  // The gait varies with rnd, so many goblins of each kind are made to give a forbidden gait a
  // chance to show; a failure prints the rnd behind it.
  for (int i = 0; i < 60; ++i) {
    ai* plain = goblin({i * 0.7f - 20, 0, -30});
    ai* spear = goblin({i * 0.7f - 20, 0, -34}, 1, true);
    EXPECT_NE(plain->walk_run, "walk") << plain->rnd;
    EXPECT_NE(spear->walk_run, "run fast") << spear->rnd;
    EXPECT_FLOAT_EQ(plain->ag_speed, plain->walk_run == "run" ? 2 : 5);
    EXPECT_FLOAT_EQ(spear->ag_speed, spear->walk_run == "walk" ? 1.5f : 2);
    // The object was created under another name, so the goblin takes this one during its creation.
    EXPECT_EQ(plain->obj().name, part::Goblin);
  }
}

TEST_F(Creatures, AGoblinWakesOnlyWhenTheTargetIsNearerThanItsDistance) {
  build_mesh();
  ai* g = goblin({0, 0, 0}, 1, false, 30);
  machine->set_position({0, 0, 30});  // exactly its wake-up distance
  run(0.1f);
  EXPECT_EQ(g->player.get(), machine) << "no wheels or weapons: the machine itself";
  EXPECT_EQ(g->state, "waiting");
  machine->set_position({0, 0, 29.5f});
  run(0.1f);
  EXPECT_EQ(g->state, "hunt");
  // Even at 2 units a second, the slower gait of a goblin without a spear, it could cover about 4
  // units, which leaves ample room for starting up.
  run(2);
  EXPECT_GT(g->obj().position().z, 1) << "it comes after the machine";
}

TEST_F(Creatures, ADefaultShotDealsOneDeathAndOnePayment) {
  struct Row {
    const char* what;
    int energy;
    int energy_after_hit;
    bool frozen;  // the frost death, not the light one, killed it
  };
  // A shot sends damage first and frost second. With energy 1 the damage leaves 0 and kills, so
  // the frost meets a dead goblin and leaves no frozen copy. With energy 5 the damage leaves 4 and
  // the frost does the killing. Either way there is one payment.
  for (const Row& r : {Row{"energy 1: the damage kills it", 1, 0, false}, Row{"energy 5: the frost kills it", 5, 4, true}}) {
    camera->money = camera->payments = spawner->deaths = 0;
    // Copies from an earlier row stay in the scene, so only the difference is compared.
    const int frozen_before = frozen_copies();
    ai* g = goblin({-10, 0, 0}, r.energy);
    g->obj().send(msg::HitByShot, 1);
    EXPECT_EQ(g->energy, r.energy_after_hit) << r.what;
    g->obj().send(msg::DeathFrozen);
    EXPECT_EQ(g->state, "dead") << r.what;
    EXPECT_EQ(camera->payments, 1) << r.what;
    EXPECT_EQ(camera->money, 10) << r.what;
    EXPECT_EQ(spawner->deaths, 1) << r.what;
    EXPECT_EQ(frozen_copies() - frozen_before, r.frozen ? 1 : 0) << r.what;
    // Later hits and deaths of the remains change nothing.
    g->obj().send(msg::DeathLight);
    g->obj().send(msg::HitByShot, 3);
    EXPECT_EQ(camera->payments, 1) << r.what;
    EXPECT_EQ(spawner->deaths, 1) << r.what;
  }
  // One for each row: the messages sent after death add nothing to the tally.
  EXPECT_EQ(world_tally::of(scene)->killed.at("goblin"), 2);
}

TEST_F(Creatures, ALightDeathSinksTheBodyAndRemovesIt) {
  ai* g = goblin({-10, 0, 0});
  run(0.1f);
  // The reference turns false once the object is gone, which a plain pointer could not show; g
  // must not be used after that point.
  const ObjRef body(&g->obj());
  const float y = body->position().y;
  g->obj().send(msg::DeathLight);
  run(2.0f);
  EXPECT_NEAR(body->position().y, y, 1e-4f) << "it lies a while";
  run(0.6f);
  EXPECT_LT(body->position().y, y - 0.3f) << "then sinks";
  run(0.6f);
  EXPECT_FALSE(body) << "and is gone 3.1 s after its death";
}

TEST_F(Creatures, ABurningGoblinRunsBackAndDiesFiveSecondsLater) {
  build_mesh();
  ai* g = goblin({0, 0, 0});
  // The machine is 40 units away, so the goblin is still waiting here and the movement measured
  // below comes from the fire alone.
  run(0.2f);
  const Vec3 start = g->obj().position();
  const Vec3 back = -g->obj().forward();
  g->obj().send(msg::SetOnFire);
  EXPECT_EQ(g->state, "runing");
  EXPECT_TRUE(g->emiter->is_emitting());
  const Vec3 target = g->runing_pos;
  g->obj().send(msg::SetOnFire);  // already burning: nothing changes
  EXPECT_EQ(g->runing_pos, target);
  run(4.5f);
  EXPECT_EQ(g->state, "runing");
  // The dot product keeps only the movement along its former backward direction. At 2 units a
  // second it would cover no more than 9 in 4.5 s, so passing 10 takes the faster pace.
  EXPECT_GT(glm::dot(g->obj().position() - start, back), 10) << "it ran away backwards, fast";
  EXPECT_EQ(camera->payments, 0);
  // This brings the time since ignition to 5.2 s, just past the five seconds, while the body is
  // still there to be inspected.
  run(0.7f);
  EXPECT_EQ(g->state, "dead");
  EXPECT_EQ(nav.agent_count(), 0) << "its body left the crowd";
  EXPECT_FALSE(g->emiter->is_emitting());
  EXPECT_EQ(camera->payments, 1);
  EXPECT_EQ(spawner->deaths, 1);
  g->obj().send(msg::DeathInParts);
  EXPECT_EQ(camera->payments, 1);
}

TEST_F(Creatures, AGoblinWhosePathIsBlockedWaits) {
  // The walls go up before the mesh is built so that they cut it. The machine then stands 15 units
  // away: near enough to wake the goblin, but outside the square.
  walls_round({0, 0, 0}, 5);
  build_mesh();
  ai* g = goblin({0, 0, 0});
  machine->set_position({0, 0.6f, 15});
  run(0.2f);
  const Vec3 at = g->obj().position();
  run(3);
  EXPECT_EQ(g->state, "hunt");
  EXPECT_EQ(g->agent->path_status(), NavigationAgent::PathStatus::Unreachable);
  EXPECT_LT(flat_distance(g->obj().position(), at), 0.1f) << "it waits rather than push against the wall";
}

TEST_F(Creatures, AShrunkenGoblinStrikesWithoutDamageAndDiesSevenSecondsLater) {
  ai* g = goblin({-10, 0, 0});
  g->obj().send(msg::DeathSmall);
  EXPECT_FALSE(g->can_hit);
  EXPECT_NEAR(g->obj().local_scale().x, 0.9f, 1e-5f);
  const ObjRef body(&g->obj());
  // 6.9 s falls just short of the seven and the next 0.3 s passes them. The body is then gone at
  // once, without the lying and sinking of a light death.
  run(6.9f);
  EXPECT_NE(g->state, "dead");
  run(0.3f);
  EXPECT_FALSE(body) << "it died on parts";
  EXPECT_EQ(camera->payments, 1);
}

TEST_F(Creatures, RemovingAGoblinTellsTheSpawnerWithoutPaying) {
  ai* g = goblin({-10, 0, 0});
  g->obj().send(msg::RemoveGoblin);
  EXPECT_EQ(spawner->deaths, 1);
  EXPECT_EQ(camera->payments, 0);
}

// ---- the spawner ----

struct Spawner : Creatures {
  EnemySpawn* zone = nullptr;
  SceneObject* templ = nullptr;
  Spawner() {
    auto t = std::make_shared<SceneObject>("spawned_goblin");
    t->add<ai>();
    templ = t.get();
    scene.add_template(t);
    scene.set_creation_suspended(true);
    SceneObject* z = scene.create("zone");
    zone = z->add<EnemySpawn>();
    // With a single template in the list, whatever the zone spawns is this goblin.
    zone->enemys = {ObjRef(templ)};
    for (float x : {-5.0f, 5.0f}) {
      SceneObject* p = scene.create("point", z);
      p->set_position({x, 0, 0});
      p->add<MeshFilter>();
    }
    scene.set_creation_suspended(false);
    scene.create_components(z);
  }
  // Bodies stay in the scene for a while after death, so the dead are left out and the number
  // falls as soon as a goblin dies.
  int goblins() const {
    int n = 0;
    for (const auto& r : scene.roots())
      if (auto* g = r->get<ai>(); g && g->state != "dead") ++n;
    return n;
  }
};

TEST_F(Spawner, KeepsTenAliveOneEvery2Point1SecondsAndReplacesTheDead) {
  zone->enemys_max = 10;
  zone->StartGame();
  EXPECT_EQ(goblins(), 1) << "the first at once";
  std::vector<double> when{scene.time()};
  // Ten goblins need nine gaps of 2.1 s, about 19 s. The loop waits for an eleventh that should
  // not come, so it runs its full 30 s and would record one in when.
  for (int i = 0; i < 50 * 30 && goblins() < 11; ++i) {
    const int before = goblins();
    scene.frame(0.02f);
    if (goblins() > before) when.push_back(scene.time());
  }
  ASSERT_EQ(when.size(), 10u);
  for (size_t i = 1; i < when.size(); ++i) EXPECT_NEAR(when[i] - when[i - 1], 2.1, 0.05) << i;
  run(5);
  EXPECT_EQ(goblins(), 10) << "never more than ten";
  EXPECT_TRUE(zone->can_spawn);
  // A death brings a replacement within 2.1 s.
  for (const auto& r : scene.roots())
    if (auto* g = r->get<ai>()) {
      // The replacement joins the scene's roots during this call, so the loop must be left at once
      // rather than go on over a list that has changed.
      g->obj().send(msg::DeathLight);
      break;
    }
  EXPECT_EQ(zone->enemys_count, 10) << "its replacement comes at once";
  EXPECT_EQ(goblins(), 10);
  // The machine leaves: no further spawns, not even replacements.
  zone->enemys_max = 0;
  // The goblin killed before may still be lying among the roots, so this time the state is checked
  // to pick a living one.
  for (const auto& r : scene.roots())
    if (auto* g = r->get<ai>(); g && g->state != "dead") {
      g->obj().send(msg::DeathLight);
      break;
    }
  run(3);
  // Ten less the one just killed; three seconds is longer than the spawn interval, so a
  // replacement would have shown.
  EXPECT_EQ(zone->enemys_count, 9);
}

TEST_F(Spawner, AStrayDeathMakesTheCountMinusOneOnce) {
  machine->set_position({0, 0, 150});  // out of reach: the replacement it asks for cannot come yet
  zone->obj().send(msg::GoblinDied);
  EXPECT_EQ(zone->enemys_count, -1);
  zone->obj().send(msg::GoblinDied);
  EXPECT_EQ(zone->enemys_count, -1) << "a death while at -1 is ignored";
  zone->enemys_max = 10;
  machine->set_position({0, 0, 40});
  // Counting starts at -1, so the count reaches its maximum of 10 only after eleven spawns. At 2.1
  // s apart these take about 21 s, within the 30 run here.
  run(30);
  EXPECT_EQ(goblins(), 11) << "the spawner keeps eleven alive";
}

TEST_F(Spawner, SpawnsOnlyWhereTheMachineIsWithin100Units) {
  machine->set_position({0, 0, 101});
  zone->enemys_max = 10;
  zone->StartGame();
  run(3);
  EXPECT_EQ(goblins(), 0);
  EXPECT_FALSE(zone->can_spawn) << "it keeps trying";
  machine->set_position({0, 0, 90});
  // Far less than the 2.1 s interval: the waiting spawn goes through soon after the machine comes
  // within reach.
  run(0.2f);
  EXPECT_EQ(goblins(), 1);
}

// ---- chickens ----

struct Flock : Creatures {
  chiken_controller* flock = nullptr;
  SceneObject* container = nullptr;
  Flock() {
    auto t = std::make_shared<SceneObject>("chicken");
    auto* c = t->add<chiken>();
    c->money = 5;
    scene.add_template(t);
    scene.set_creation_suspended(true);
    SceneObject* f = scene.create("flock");
    flock = f->add<chiken_controller>();
    flock->chiken = t.get();
    // Both kinds use the same template, so a chicken pays 5 whichever kind is chosen.
    flock->gold_chiken = t.get();
    flock->max_chikens = 3;
    container = scene.create("chikens", f);
    flock->chikens = container;
    scene.create("point", f)->set_position({4, 0, 0});
    scene.set_creation_suspended(false);
    scene.create_components(f);
  }
};

TEST_F(Flock, IsHiddenAndFilledOnlyBeyond100Units) {
  // The limit itself counts as near: 100 leaves the flock shown and empty, while 100.5 hides it
  // and lets it fill up to max_chikens.
  machine->set_position({100, 0, 0});
  run(1);
  EXPECT_TRUE(container->active_self());
  EXPECT_EQ(flock->chiken_count, 0) << "at exactly 100 units nothing changes";
  machine->set_position({100.5f, 0, 0});
  run(0.1f);
  EXPECT_FALSE(container->active_self()) << "hidden while the player is away";
  run(5);
  EXPECT_EQ(flock->chiken_count, 3);
  EXPECT_EQ(container->child_count(), 3u);
  machine->set_position({20, 0, 0});
  run(0.1f);
  EXPECT_TRUE(container->active_self());
  auto* c = container->child(0)->get<chiken>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->chiken_manager.get(), &flock->obj());
  EXPECT_EQ(c->points.size(), 3u) << "the controller, its container and its point";
}

TEST_F(Flock, EveryDeathOfAChickenPaysUntilItsCryEnds) {
  machine->set_position({200, 0, 0});
  // One second away is enough for at least one chicken but perhaps not for a full flock, hence the
  // check on the child count and the comparison with before.
  run(1);
  machine->set_position({0, 0, 0});
  run(0.1f);
  ASSERT_GE(container->child_count(), 1u);
  SceneObject* c = container->child(0);
  const int before = flock->chiken_count;
  c->send(msg::BladeDeath);
  EXPECT_EQ(camera->money, 5);
  // No frame runs between the two messages, so the cry cannot have ended: the money goes from 5 to
  // 10 and the flock loses two for one chicken.
  c->send(msg::BladeDeath);
  EXPECT_EQ(camera->money, 10) << "a second blade before its cry ends pays again";
  EXPECT_EQ(flock->chiken_count, before - 2) << "the flock hears of each death";
  EXPECT_EQ(world_tally::of(scene)->killed.at("chicken"), 1) << "the tally counts the chicken once";
}

}  // namespace
}  // namespace gy
