/*
 * Keeps a flock stocked and runs each bird in it. The controller spawns a chicken, then sends it
 * its owner and the points it may walk to; the chicken wanders between those by a routine of its
 * own and reports its death back, which lowers the count the controller fills up from. Distance to
 * the player decides both when filling starts and when the container is shown.
 */
#include "world/chiken.h"

#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation_agent.h"
#include "platform/render/animation.h"
#include "platform/services/services.h"
#include "world/messages.h"
#include "world/world_tally.h"

namespace gy {

// ---- the flock ----

void chiken_controller::handlers(Handlers<chiken_controller>& h) { h.on(msg::ChickenDied, &chiken_controller::ChikenDead); }

void chiken_controller::on_create() {
  player = scene().find_with_tag(tag::Machine);
  dice_.seed_from(obj());
  points.clear();
  // The lambda receives itself as an argument because it cannot call itself by name. Points are
  // listed parent first, then each child with all that lies below it.
  auto walk = [&](auto&& self, SceneObject* o) -> void {
    points.emplace_back(o);
    for (auto& c : o->children()) self(self, c.get());
  };
  walk(walk, &obj());
}

void chiken_controller::update(float /*dt*/) {
  if (!player) player = scene().find_with_tag(tag::Machine);
  if (!player) return;
  dist = glm::distance(player->position(), obj().position());
  // can_check stays false until filling() ends, so one filling runs at a time however many updates
  // pass while the player is far away.
  if (dist > reach && can_check) {
    if (chikens) chikens->set_active(false);
    can_check = false;
    start_routine(filling());
  }
  if (dist < reach && chikens && !chikens->active_self()) chikens->set_active(true);
}

void chiken_controller::ChikenDead() { --chiken_count; }

Routine chiken_controller::filling() {
  // The distance is not looked at again here: a filling once begun goes on when the player
  // returns. With pauses of two seconds, an empty flock of six takes about twelve.
  while (chiken_count < max_chikens) {
    const ObjRef& templ = dice_.range(0, 19) == 10 ? gold_chiken : chiken;
    std::vector<SceneObject*> live;
    for (auto& p : points)
      if (p) live.push_back(p.get());
    if (!templ || live.empty()) break;
    // Made in the open and told its flock first: a chicken under the hidden container would not
    // hear anything until the flock is shown.
    temp = scene().spawn(*templ, dice_.pick(live)->position(), Quat(1, 0, 0, 0));
    if (temp) {
      temp->send(msg::FlockOwner, &obj());
      ArgList list;
      for (SceneObject* p : live) list.emplace_back(p);
      temp->send(msg::FlockPoints, Arg(std::move(list)));
      if (chikens) temp->set_parent(chikens.get(), true);
    }
    ++chiken_count;
    co_await wait(2);
  }
  can_check = true;
}

// ---- a chicken ----

void chiken::handlers(Handlers<chiken>& h) {
  h.on(msg::FlockOwner, &chiken::GetMama);
  h.on(msg::FlockPoints, &chiken::GetPoints);
  h.on(msg::HitByShot, &chiken::AddDamage);
  h.on(msg::BladeDeath, &chiken::Dead);
  h.on(msg::DeathLight, &chiken::Dead);
  h.on(msg::DeathInHalves, &chiken::Dead);
  h.on(msg::DeathInParts, &chiken::Dead);
}

void chiken::on_create() {
  // The name is kept from creation on as the key under which the tally counts this death.
  kind_ = obj().name;
  aud = obj().get<AudioSource>();
  anim = obj().get<Animation>();
  agent = obj().get<NavigationAgent>();
  dice_.seed_from(obj());
  start_routine(wandering());
}

void chiken::GetMama(SceneObject* manager) { chiken_manager = manager; }

void chiken::GetPoints(const Arg& list) {
  points.clear();
  for (const Arg& a : list.as_list())
    if (SceneObject* o = a.as_object()) points.emplace_back(o);
}

void chiken::update(float /*dt*/) {
  if (!anim) return;
  // Slow drifting, up to 0.3 units per second, still counts as standing, and so does having no
  // agent.
  const bool walking = agent && glm::length(agent->velocity()) > 0.3f;
  anim->cross_fade(walking ? "wak" : "stay", 0.2f);
}

Routine chiken::wandering() {
  // The random first wait keeps birds made together from clucking and setting off in step.
  co_await wait(dice_.range(3.1f, 6.0f));
  while (true) {
    if (aud) {
      aud->stop();
      if (!ide_souds.empty())
        if (AudioSystem* a = AudioSystem::of(scene()))
          if (ClipPtr c = a->clip(dice_.pick(ide_souds))) aud->play_one_shot(c);
    }
    // Points whose object is gone are passed over. Until the list of points has arrived the
    // chicken only clucks and stays where it is.
    std::vector<SceneObject*> live;
    for (auto& p : points)
      if (p) live.push_back(p.get());
    if (agent && !live.empty()) agent->set_destination(dice_.pick(live)->position());
    co_await wait(dice_.range(3.1f, 6.0f));
  }
}

void chiken::AddDamage(int d) {
  energy -= d;
  if (energy <= 0) Dead();
}

void chiken::Dead() {
  // Every death message repeats the whole death while the last cry plays; the tally counts the
  // chicken once.
  if (!dying_) world_tally::count_kill(scene(), kind_);
  dying_ = true;
  start_routine(death_sound());
  if (Services* s = scene().services()) s->log("chiken dead");
  if (chiken_manager) chiken_manager->send(msg::ChickenDied);
  if (blood_fontain) scene().spawn(*blood_fontain, obj().position(), Quat(1, 0, 0, 0));
  if (SceneObject* cam = scene().find_with_tag(tag::MainCamera)) cam->send(msg::AddMoney, money);
}

Routine chiken::death_sound() {
  // Stays zero when there is no audio source or clip, and the chicken is then removed without
  // waiting for a cry.
  float length = 0;
  if (aud) {
    aud->stop();
    if (AudioSystem* a = AudioSystem::of(scene()))
      if (ClipPtr c = a->clip(dead_sound)) {
        aud->play_one_shot(c);
        length = c->length();
      }
  }
  // It lies still while it cries.
  if (agent) {
    agent->set_velocity(Vec3(0));
    agent->stop();
  }
  if (anim) anim->play("fall");
  co_await wait(length);
  scene().remove(&obj());
}

}  // namespace gy
