/*
 * Drives a goblin by a state held as text: update() takes it from waiting through the hunt to the
 * strike, while messages can set it alight, shrink it or kill it. A reach test leaves what it
 * touched in `hit`, and attack_step() strikes that object afterwards. The deaths that pay pass
 * through begin_death(), so only the first goes on to the reward and the tally. Burning, shrinking
 * and sinking run as routines beside update().
 */
#include "world/ai.h"

#include <algorithm>
#include <cmath>

#include "editor/messages.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/animation.h"
#include "platform/render/particle_system.h"
#include "world/messages.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {

namespace {
// Clip names of the goblin's animation player.
constexpr std::string_view kIdle = "idle basic";
constexpr std::string_view kWalk = "walk";
constexpr std::string_view kRun = "run";
constexpr std::string_view kRunFast = "run fast";
constexpr std::string_view kShoot = "luk_trow";
constexpr std::string_view kAttack1 = "attack1";
constexpr std::string_view kAttack2 = "attack2";
constexpr std::string_view kAttackDouble = "attack double";
constexpr std::string_view kAttackSpecial = "attack special";
constexpr std::string_view kFallBack = "death2";
constexpr std::string_view kFallBurnt = "death3";
constexpr float kFade = 0.2f;       // seconds of every cross-fade
constexpr float kReach = 2;         // radius of the swept sphere of the reach test
constexpr float kReachHeight = 0.7f;
constexpr float kBloodRadius = 2;
constexpr float kRunAway = 30;      // a burning goblin runs this far back
}  // namespace

void ai::fields(FieldVisitor& f) {
  f("state", state);
  f("attak_dist", attak_dist);
  f("energy", energy);
  f("spear_man", spear_man);
  f("luchnik", luchnik);
  f("luchnik_attak_dist", luchnik_attak_dist);
  f("strela", strela);
  f("blood_fontain", blood_fontain);
  f("goblin_parts", goblin_parts);
  f("goblin_halfs", goblin_halfs);
  f("molnia_dead", molnia_dead);
  f("cold_dead", cold_dead);
  f("hits", hits);
  f("deads", deads);
  f("goblin_flame", goblin_flame);
  f("goblin_small", goblin_small);
  f("money", money);
}

void ai::handlers(Handlers<ai>& h) {
  h.on(msg::HitByShot, &ai::AddDamage);
  h.on(msg::DeathLight, &ai::DeadLite);
  h.on(msg::DeathInParts, &ai::DeadOnParts);
  h.on(msg::DeathInHalves, &ai::DeadOnHalfs);
  h.on(msg::LightningDeath, &ai::ElectroDead);
  h.on(msg::DeathFrozen, &ai::ClodDead);
  h.on(msg::SetOnFire, &ai::Flame);
  h.on(msg::DeathSmall, &ai::DeadSmall);
  h.on(msg::RemoveGoblin, &ai::destr);
}

std::string_view ai::kind() const { return luchnik ? kind::Archer : spear_man ? kind::SpearMan : kind::Goblin; }

void ai::on_create() {
  aud = obj().get<AudioSource>();
  if (SceneObject* f = obj().find(part::GoblinFlame)) emiter = f->get<ParticleSystem>();
  // A spawner hands its goblins its own object; one placed in the world reports to the first.
  if (!respawner) respawner = scene().find_with_tag(tag::Respawn);
  coll = obj().get<Collider>();
  agent = obj().get<NavigationAgent>();
  anim = obj().get<Animation>();
  obj().name = part::Goblin;
  dice_.seed_from(obj());
  // The gait: spear men never run fast, the others never walk.
  rnd = spear_man ? dice_.range(0, 19) : dice_.range(11, 29);
  // One roll settles clip and speed together: 14 gives "run" at 2 units per second, 25 gives "run
  // fast" at 5.
  if (rnd <= 10) {
    walk_run = kWalk;
    ag_speed = 1.5f;
  } else if (rnd <= 20) {
    walk_run = kRun;
    ag_speed = 2;
  } else {
    walk_run = kRunFast;
    ag_speed = 5;
  }
  if (agent) {
    agent->speed = ag_speed;
    agent->apply_parameters();
  }
}

// Archers pick a random weapon, the others a random moving part, and either falls back on the
// machine itself. update() calls this while `player` is empty, so a goblin that finds nothing
// tries again on the next update.
void ai::choose_target() {
  auto found = scene().find_all_with_tag(luchnik ? tag::FireWeapon : tag::MovingPart);
  if (!found.empty()) player = dice_.pick(found);
  else player = scene().find_with_tag(tag::Machine);
}

// Turns about the vertical only, with zero degrees along +z: a target straight along +x gives
// atan2(1, 0), which is 90 degrees. With less than about 0.001 units of horizontal distance there
// is no usable direction, and the old rotation stays.
void ai::face(Vec3 target) {
  const Vec3 d = target - obj().position();
  if (d.x * d.x + d.z * d.z < 1e-6f) return;
  obj().set_rotation(euler(Vec3(0, glm::degrees(std::atan2(d.x, d.z)), 0)));
}

// `hit` is emptied first, so a failed test leaves no old target behind. The sweep answers true for
// whatever solid collider it meets, the overlap only for one whose topmost object has a body; the
// hunt therefore checks for that body itself.
bool ai::reach_test(float distance) {
  hit = ObjRef();
  PhysicsWorld* world = PhysicsWorld::of(scene());
  if (!world) return false;
  const Vec3 from = obj().position() + Vec3(0, kReachHeight, 0);
  // The ground can never be what it strikes, and sweeping the big sphere along the terrain's
  // triangles is what a crowd of goblins would spend its time on.
  const uint32_t mask = kAllLayers & ~layer_bit(layer::Ground);
  RaycastHit h;
  if (world->sphere_cast(from, kReach, obj().forward(), distance, mask, &h, QueryTriggers::Ignore)) {
    hit = h.collider ? h.collider->object() : nullptr;
    return true;
  }
  // A sweep passes over what the sphere already touches: a goblin that the machine drove up to,
  // or that came at it from the side, is in reach all the same, and strikes rather than shoves.
  for (Collider* c : world->overlap_sphere(from, kReach, mask, QueryTriggers::Ignore))
    if (c->obj().top()->get<RigidBody>()) {
      hit = c->object();
      return true;
    }
  return false;
}

// The states are tested one after another, not as alternatives, so a single update can carry a
// goblin from waiting to the hunt and on to its first attack step. Going back to the hunt takes
// effect on the next update.
void ai::update(float /*dt*/) {
  if (state == "dead") return;
  if (!player) {
    choose_target();
    return;
  }
  const Vec3 target = player->position();
  dist = glm::distance(obj().position(), target);

  if (state == "waiting") {
    if (anim) anim->cross_fade(kIdle, kFade);
    if (dist < attak_dist) state = "hunt";
  }
  if (state == "hunt") {
    if (agent) {
      agent->set_destination(target);
      agent->resume();
    }
    if (anim && !anim->is_playing(walk_run)) anim->cross_fade(walk_run, kFade);
    // An archer stops by distance alone; the others stop only on touching something whose topmost
    // object has a body.
    if (luchnik) {
      if (dist < luchnik_attak_dist) {
        if (anim) anim->stop();
        if (agent) {
          agent->set_velocity(Vec3(0));
          agent->stop();
        }
        state = "attak";
      }
    } else if (reach_test(0.1f) && hit && hit->top()->get<RigidBody>()) {
      if (agent) {
        agent->stop();
        agent->set_velocity(Vec3(0));
      }
      state = "attak";
    }
  }
  if (state == "runing") {
    if (agent) {
      if (agent->speed != 5) {
        agent->speed = 5;
        agent->apply_parameters();
      }
      // Always away from the fire: where the point behind it cannot be reached, the nearest
      // place towards it that can.
      agent->set_destination(run_target());
      agent->resume();
    }
    if (anim) anim->cross_fade(kRunFast, kFade);
  }
  if (state == "attak") {
    bool leave;
    if (luchnik) {
      // Must come before attack_step(), because the arrow is spawned with the goblin's own
      // rotation.
      face(target);
      attack_step();
      leave = dist > luchnik_attak_dist;
    } else {
      attack_step();
      // Sweeps farther than the 0.1 that starts an attack, so a target that slips 0.3 ahead is
      // still struck and the state does not flip back and forth. It also renews `hit` for the next
      // attack step.
      leave = !reach_test(0.5f);
    }
    if (leave && state == "attak") {
      if (anim) anim->stop();
      state = "hunt";
    }
  }
}

// Plays one clip at a time and lands one blow in each. can_attack lets a clip start;
// can_attack_ing lets the blow fall once the clip is past its middle, so a 1.2 second clip strikes
// just after 0.6 seconds. Both are set again when nothing is playing. Without an animation player
// the goblin never strikes.
void ai::attack_step() {
  if (!anim) return;
  if (can_attack) {
    can_attack = false;
    if (luchnik) {
      cur_clip = kShoot;
    } else if (spear_man) {
      cur_clip = kAttack1;
    } else {
      rnd = dice_.range(0, 39);
      cur_clip = rnd <= 10 ? kAttack1 : rnd <= 20 ? kAttack2 : rnd <= 30 ? kAttackDouble : kAttackSpecial;
    }
    if (luchnik) anim->cross_fade(cur_clip, kFade);
    else anim->play(cur_clip);
  }
  const AnimationClip* clip = anim->find_clip(cur_clip);
  if (clip && can_attack_ing && anim->time(cur_clip) > clip->length * 0.5f) {
    can_attack_ing = false;
    if (luchnik) {
      if (strela)
        scene().spawn(*strela, obj().position() + obj().up() + obj().forward() * 1.5f, obj().rotation());
    } else if (hit) {
      if (!hits.empty()) play_one_shot(dice_.pick(hits));
      // A shrunk goblin still swings and makes the sound of the blow, but deals no damage.
      if (can_hit) {
        SceneObject* struck = hit.get();
        // A blow on an anchor is passed to the object that carries it.
        if (struck->name == part::Anchor && struck->parent()) struck = struck->parent();
        struck->send(msg::Damage, 1);
      }
    }
  }
  if (!anim->is_playing()) {
    can_attack = true;
    can_attack_ing = true;
  }
}

void ai::play_one_shot(const std::string& name, float volume) {
  if (!aud || name.empty()) return;
  if (AudioSystem* a = AudioSystem::of(scene()))
    if (ClipPtr c = a->clip(name)) aud->play_one_shot(c, volume);
}

// ---- damage and deaths ----

void ai::AddDamage(int d) {
  energy -= d;
  if (energy <= 0) DeadLite();
}

// Has to be called before anything is paid or reported: a shot, a fire and the end of the
// shrinking can all reach the same goblin, and only the first caller gets true.
bool ai::begin_death() {
  if (state == "dead") return false;
  state = "dead";
  return true;
}

void ai::pay() {
  if (SceneObject* cam = scene().find_with_tag(tag::MainCamera)) cam->send(msg::AddMoney, money);
}

void ai::report_death() {
  world_tally::count_kill(scene(), kind());
  if (respawner) respawner->send(msg::GoblinDied);
}

void ai::send_blood() {
  PhysicsWorld* world = PhysicsWorld::of(scene());
  if (!world) return;
  // The objects are gathered before the first message goes out, since a receiver may remove itself
  // or others; the references are then checked one by one. An object with two colliders in range
  // is told twice.
  std::vector<ObjRef> near;
  for (Collider* c : world->overlap_sphere(obj().position() + Vec3(0, 1, 0), kBloodRadius)) near.emplace_back(c->object());
  for (auto& o : near)
    if (o) o->send(msg::Blood);
}

void ai::stop_agent(bool remove) {
  if (!agent) return;
  agent->set_velocity(Vec3(0));
  agent->stop();
  if (remove) {
    obj().remove_component(agent);
    // Gone from the crowd now, not at the end of the frame: the remains stand still.
    agent->on_disable();
    agent = nullptr;
  }
}

void ai::DeadLite() {
  if (!begin_death()) return;
  if (!deads.empty()) play_one_shot(dice_.pick(deads));
  send_blood();
  pay();
  report_death();
  if (coll) obj().remove_component(coll);
  coll = nullptr;
  stop_agent(true);
  if (anim) anim->stop();
  if (blood_fontain) scene().spawn(*blood_fontain, obj().position(), Quat(1, 0, 0, 0));
  if (anim) anim->play(kFallBack);
  start_routine(sinking());
}

// Swaps the goblin for its remains at once, with no fall or sinking. The remains take over its
// facing only when with_rotation is set.
void ai::die_into(const ObjRef& remains, bool with_rotation) {
  if (!begin_death()) return;
  send_blood();
  pay();
  report_death();
  if (coll) obj().remove_component(coll);
  coll = nullptr;
  stop_agent(true);
  if (remains) scene().spawn(*remains, obj().position(), with_rotation ? obj().rotation() : Quat(1, 0, 0, 0));
  scene().remove(&obj());
}

void ai::DeadOnParts() { die_into(goblin_parts, false); }
void ai::DeadOnHalfs() { die_into(goblin_halfs, false); }
void ai::ElectroDead() { die_into(molnia_dead, true); }
void ai::ClodDead() { die_into(cold_dead, true); }

// Takes the goblin away without reward, tally or remains, but the spawner still hears of it.
void ai::destr() {
  if (respawner) respawner->send(msg::GoblinDied);
  scene().remove(&obj());
}

void ai::Flame() {
  if (emiter && emiter->is_emitting()) return;
  if (state == "dead") return;  // remains do not catch fire
  play_one_shot(goblin_flame);
  state = "runing";
  // This point is fixed when the fire starts; run_target() measures towards it from wherever the
  // goblin has got to.
  runing_pos = obj().position() - obj().forward() * kRunAway;
  if (emiter) emiter->play();
  start_routine(burning());
}

Vec3 ai::run_target() const {
  NavigationWorld* nav = NavigationWorld::of(scene());
  if (!nav) return runing_pos;
  const Vec3 from = obj().position();
  // Tries the whole remaining way first, then shorter shares of it: with 30 units left, the points
  // lie 30, 22.5, 15, 9 and 4.5 units off. The first one that can be reached wins, hence the
  // farthest of them.
  for (float f : {1.0f, 0.75f, 0.5f, 0.3f, 0.15f}) {
    const Vec3 p = from + (runing_pos - from) * f;
    Vec3 on;
    if (nav->nearest_point(p, &on, 3, 8) && nav->reachable(from, on)) return on;
  }
  return runing_pos;
}

Routine ai::burning() {
  co_await wait(5);
  // Another death may have come during the five seconds; it has then already paid and reported,
  // and this routine must do neither.
  if (!begin_death()) co_return;
  if (emiter) emiter->stop();
  pay();
  report_death();
  if (coll) obj().remove_component(coll);
  coll = nullptr;
  stop_agent(true);
  if (anim) {
    anim->stop();
    anim->play(kFallBurnt);
  }
  co_await sinking();
}

void ai::DeadSmall() {
  if (!can_hit) return;
  obj().set_local_scale(Vec3(0.9f));
  play_one_shot(goblin_small);
  if (aud) aud->pitch = 1.7f;
  // Serves twice: it takes the harm out of the goblin's blows and makes a second shrinking message
  // do nothing.
  can_hit = false;
  start_routine(shrinking());
}

Routine ai::shrinking() {
  co_await wait(7);
  DeadOnParts();
}

Routine ai::sinking() {
  // After this pause for the fall, the body goes down ten steps of 0.1, one unit in about a
  // second, and is removed roughly 3.1 seconds after the start.
  co_await wait(2.1);
  for (int i = 0; i < 10; ++i) {
    temp_vec = obj().position() - Vec3(0, 0.1f, 0);
    obj().set_position(temp_vec);
    co_await wait(0.1);
  }
  scene().remove(&obj());
}

}  // namespace gy
