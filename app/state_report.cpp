#include "app/state_report.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "app/game.h"
#include "editor/button_editor.h"
#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "machine/assembly.h"
#include "machine/conf_joint_rull.h"
#include "machine/fara_zad.h"
#include "machine/motor_sound.h"
#include "machine/root_obj.h"
#include "machine/rull.h"
#include "model/catalogue/obj_tupe.h"
#include "machine/custom_button.h"
#include "machine/spring.h"
#include "machine/water_object.h"
#include "machine/wheel.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/hinge_joint.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/services/services.h"
#include "platform/storage/settings.h"
#include "weapons/gun.h"
#include "weapons/ice_bullet.h"
#include "weapons/target_dummy.h"
#include "weapons/weapon_stats.h"
#include "world/ai.h"
#include "world/cannon_enemy.h"
#include "world/castle_destroyer.h"
#include "world/chiken.h"
#include "world/mishen.h"
#include "world/strela.h"
#include "world/money_take.h"
#include "world/terrain.h"
#include "world/wood_house.h"
#include "world/world_names.h"
#include "world/world_tally.h"

namespace gy {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity: a number that is not finite is written as null, so a reader sees
// that it broke and never takes it for a real 0.
Json rounded(double v) { return std::isfinite(v) ? Json(std::round(v * 1000.0) / 1000.0) : Json(nullptr); }
Json vec(Vec3 v) { return Json::array({rounded(v.x), rounded(v.y), rounded(v.z)}); }

// The machine is the root's body and every body joined to it, joint by joint: moving parts
// leave the root object at the start of play but still belong to the machine, and a piece that
// broke loose does not.
// Every component of type T below the scene's active top objects, in hierarchy order; with
// `inactive`, also those on inactive objects below them.
template <class T>
std::vector<T*> in_play(Scene& scene, bool inactive = false) {
  std::vector<T*> all;
  for (const auto& top : scene.roots())
    if (top->active_self())
      for (T* c : top->get_all_in_children<T>(inactive)) all.push_back(c);
  return all;
}

// The body an object moves with: its own or its nearest ancestor's.
RigidBody* top_body_of(const SceneObject& o) { return o.get_in_parent<RigidBody>(); }

struct MachineParts {
  std::set<RigidBody*> bodies;
  int joints = 0;
};

MachineParts machine_parts(Scene& scene, SceneObject& root) {
  std::vector<Joint*> all;
  for (const auto& r : scene.roots())
    if (r->active_self())
      for (Joint* j : r->get_all_in_children<Joint>()) all.push_back(j);
  std::map<RigidBody*, std::vector<std::pair<RigidBody*, Joint*>>> links;
  for (Joint* j : all) {
    if (j->is_broken()) continue;
    RigidBody* a = top_body_of(*j->object());
    SceneObject* other = j->connected_body.get();
    RigidBody* b = other ? top_body_of(*other) : nullptr;
    if (!a || !b || a == b) continue;
    links[a].push_back({b, j});
    links[b].push_back({a, j});
  }
  MachineParts parts;
  RigidBody* start = top_body_of(root);
  if (!start) return parts;
  std::set<Joint*> seen_joints;
  std::vector<RigidBody*> todo{start};
  parts.bodies.insert(start);
  while (!todo.empty()) {
    RigidBody* b = todo.back();
    todo.pop_back();
    for (auto [next, joint] : links[b]) {
      seen_joints.insert(joint);
      if (parts.bodies.insert(next).second) todo.push_back(next);
    }
  }
  parts.joints = static_cast<int>(seen_joints.size());
  return parts;
}


Json machine_report(Scene& scene, SceneObject* root) {
  Json m = Json::object();
  if (!root) return m;
  const MachineParts parts = machine_parts(scene, *root);
  // Blocks: those on the machine's bodies; detached: those on any other body.
  // The fastest body of any block, joined or loose: a machine that flies apart shows here first.
  int blocks = 0, detached = 0;
  float top_speed = 0;
  for (auto* b : in_play<menu_image>(scene)) {
    if (b->object() == root) continue;
    RigidBody* body = top_body_of(*b->object());
    if (!body) continue;
    (parts.bodies.count(body) ? blocks : detached) += 1;
    const float v = glm::length(body->velocity());
    if (!(v <= top_speed)) top_speed = v;  // a NaN wins and stays
  }
  if (RigidBody* body = top_body_of(*root)) {
    const float v = glm::length(body->velocity());
    if (!(v <= top_speed)) top_speed = v;
  }
  // Mass-weighted centre and velocity of the machine's bodies: what the player sees it do.
  float mass = 0;
  Vec3 centre(0), velocity(0);
  for (RigidBody* b : parts.bodies) {
    const float w = b->mass > 0 ? b->mass : 1.0f;
    mass += w;
    centre += b->object()->position() * w;
    velocity += b->velocity() * w;
  }
  if (mass > 0) {
    centre /= mass;
    velocity /= mass;
  } else {
    centre = root->position();
  }
  const Vec3 forward = root->forward(), up = root->rotation() * Vec3(0, 1, 0);
  double heading = std::atan2(double(forward.x), double(forward.z)) * 180.0 / M_PI;
  if (heading < 0) heading += 360.0;

  // Heights: the first piece of scenery straight below (the machine's own bodies are passed
  // over), and the water surface (the object tagged "water") where the lake lies below: within the
  // water's extent and over ground that lies under the surface.
  Json ground = nullptr, water = nullptr;
  if (PhysicsWorld* physics = PhysicsWorld::of(scene)) {
    for (const RaycastHit& hit : physics->raycast_all(centre + Vec3(0, 0.01f, 0), Vec3(0, -1, 0), 1000.0f,
                                                      kAllLayers, QueryTriggers::Ignore))
      if (!hit.rigidbody || !parts.bodies.count(hit.rigidbody)) {
        ground = rounded(hit.distance);
        break;
      }
  }
  if (const SceneObject* surface = scene.find_with_tag(tag::Water); surface && water_covers(surface, centre)) {
    const float level = surface->position().y;
    const terrain* t = scene.find_component<terrain>();
    const Vec3 origin = t ? t->object()->position() : Vec3(0);
    if (!t || origin.y + t->height(centre.x - origin.x, centre.z - origin.z) < level) water = rounded(centre.y - level);
  }
  m["position"] = vec(centre);
  m["velocity"] = vec(velocity);
  m["speed"] = rounded(glm::length(velocity));
  m["top_speed"] = rounded(top_speed);
  m["heading"] = rounded(heading);
  m["up"] = vec(up);
  m["height_above_ground"] = ground;
  m["height_above_water"] = water;
  m["blocks"] = blocks;
  m["bodies"] = parts.bodies.size();
  m["joints"] = parts.joints;
  m["detached"] = detached;
  // The mechanisms and springs, in hierarchy order: what each is set to and where it stands.
  Json mechanisms = Json::array();
  for (SceneObject* o : scene_index(*root)) {
    if (const auto* c = o->get<conf_joint_rull>())
      mechanisms.push_back(Json{{"block", o->name}, {"mode", c->mode()}, {"target", rounded(c->angle)},
                                {"reached", rounded(c->reached())}, {"joined", !c->game || c->joint() != nullptr}});
    if (const auto* s = o->get<spring>())
      mechanisms.push_back(Json{{"block", o->name}, {"mode", "spring"}, {"target", 0.0}, {"reached", rounded(s->travel())}});
  }
  m["mechanisms"] = mechanisms;
  // The hinge blocks (steering knuckles, drive hinges, lifting arms): the motor's target speed
  // and the hinge's angle.
  Json hinges = Json::array();
  for (SceneObject* o : scene_index(*root))
    if (const auto* h = o->get<rull>()) {
      const char* mode = h->is_fun ? "arm" : h->is_wheel ? "drive" : "steering";
      hinges.push_back(Json{{"block", o->name}, {"mode", mode}, {"target", rounded(h->motor.target)},
                            {"reached", rounded(h->hinge() ? h->hinge()->angle() : 0.0f)}});
    }
  m["hinges"] = hinges;
  return m;
}

// Damage and break-up in this play: whether impacts break blocks off, how often they did, and
// how many of the machine's blocks are gone, knocked off or still loose and looking for a hold.
Json damage_report(Scene& scene, SceneObject* root) {
  Json d = Json::object();
  const root_obj* r = root ? root->get<root_obj>() : nullptr;
  if (!r) return d;
  int alive = 0, knocked_off = 0, sticking = 0;
  for (auto* b : in_play<obj_tupe>(scene)) {
    ++alive;
    knocked_off += b->allready_dam ? 1 : 0;
    sticking += b->sticking() ? 1 : 0;
  }
  d["can_collision"] = r->can_collision;
  d["armed"] = r->can_big_hit;
  d["min_hit_force"] = rounded(r->min_hit_force);
  d["impacts"] = r->impacts;
  if (r->impacts > 0) d["last_impact"] = vec(r->last_impact);
  d["blocks_at_start"] = r->blocks_at_start;
  d["destroyed"] = r->blocks_at_start > 0 ? std::max(0, r->blocks_at_start - alive) : 0;
  d["knocked_off"] = knocked_off;
  d["sticking"] = sticking;
  d["joint_breaks"] = Json{{"light", r->light_breaks}, {"heavy", r->heavy_breaks}};
  // Pieces that fell off: every free body that is not joined to the machine, with its height
  // above whatever is below it.
  const MachineParts parts = machine_parts(scene, *root);
  PhysicsWorld* physics = PhysicsWorld::of(scene);
  Json loose = Json::array();
  for (const auto& top : scene.roots()) {
    RigidBody* b = top->active_self() ? top->get<RigidBody>() : nullptr;
    // (The splinters of a destroyed block are no piece of the machine.)
    if (!b || parts.bodies.count(b) || top->layer == kDebrisLayer) continue;
    // (Nor are the shots in flight or lying about: bullets, shells, balls and goblins' arrows.)
    if (top->get<ice_bullet>() || top->get<strela>()) continue;
    Json height = nullptr;
    if (physics)
      for (const RaycastHit& hit : physics->raycast_all(top->position(), Vec3(0, -1, 0), 1000.0f, kAllLayers,
                                                        QueryTriggers::Ignore))
        if (hit.rigidbody != b) {
          height = rounded(hit.distance);
          break;
        }
    loose.push_back(Json{{"name", top->name}, {"position", vec(top->position())}, {"height", height}});
  }
  d["loose_bodies"] = loose.size();
  d["loose"] = loose;
  return d;
}

// The player's control buttons in the controls panel, in hierarchy order: each bound part with
// its scene index, direction, arrow and what its receiver (a mechanism) is set to; and why the
// last machine loaded lost bindings.
Json buttons_report(const constructor* editor) {
  Json out = Json::object();
  Json list = Json::array();
  if (editor && editor->game_gui)
    for (const auto* b : editor->game_gui->get_all_in_children<custom_button_component>(true)) {
      if (b->object()->removal_pending()) continue;
      Json parts = Json::array();
      for (size_t k = 0; k < b->objs.size(); ++k) {
        const SceneObject* p = b->objs[k].get();
        const SceneObject* r = k < b->root_objs.size() ? b->root_objs[k].get() : nullptr;
        Json e{{"index", k < b->objs_indexis.size() ? b->objs_indexis[k] : -1},
               {"part", p ? Json(p->name) : Json(nullptr)},
               {"receiver", r ? Json(r->name) : Json(nullptr)},
               {"direction", k < b->directs.size() ? b->directs[k] : 0},
               {"arrow", b->face_of(k)}};
        if (const auto* c = r ? r->get<conf_joint_rull>() : nullptr) {
          e["facing"] = c->invert;
          e["target"] = rounded(c->angle);
          e["custom_control"] = c->custon_control;
          // The world direction a positive target turns the part about (or pushes it along).
          if (p) e["axis"] = vec(p->transform_direction(c->axies));
        } else if (const auto* w = r ? r->get<wheel>() : nullptr) {
          e["facing"] = w->direct;
          e["target"] = rounded(w->motor.target);
          e["custom_control"] = w->custon_control;
          if (p) {
            e["axis"] = vec(p->transform_direction(w->axis));
            // How fast the wheel turns about that axle [deg/s].
            if (const auto* body = p->get<RigidBody>())
              e["spin"] = rounded(glm::degrees(glm::dot(body->angular_velocity(), p->transform_direction(w->axis))));
          }
        }
        parts.push_back(e);
      }
      list.push_back(Json{{"name", b->object()->name}, {"icon", b->ico_index}, {"delete_mode", b->delet_mode},
                          {"arrows", b->indicators.size()}, {"parts", parts}});
    }
  out["list"] = list;
  const button_editor* be = editor ? editor->button_editor_part() : nullptr;
  out["dropped"] = be ? Json(be->dropped) : Json::array();
  return out;
}

// The lamps (whether each gives light and which picture its glass shows) and the engine sounds
// (whether each plays, at what pitch), everywhere in the scene.
void lamps_and_engines(Scene& scene, Json& r) {
  Json lamps = Json::array(), engines = Json::array();
  for (const fara_zad* l : in_play<fara_zad>(scene)) {
    const menu_image* block = l->object()->get_in_parent<menu_image>();
    lamps.push_back(Json{{"block", block ? block->object()->name : l->object()->name}, {"react", l->need_react}, {"lights", l->en_lit},
                         {"lit", l->light_on()}, {"glass", l->need_react ? (l->shows_lit ? "lit" : "unlit") : "plain"}});
  }
  for (const motor_sound* m : in_play<motor_sound>(scene))
    engines.push_back(Json{{"part", m->object()->name},
                           {"playing", m->aud && m->aud->is_playing()},
                           {"pitch", rounded(m->pitch)},
                           {"max_speed", rounded(m->max_speed)}});
  r["lamps"] = lamps;
  r["engines"] = engines;
}

// The world: what lives in it and what the player has done to it. Each part of the world adds
// its own keys here (enemies, coins, money earned, buildings destroyed).
Json world_report(Scene& scene) {
  Json w = Json::object();
  // Creatures alive now, by kind: goblins not yet dead, chickens not yet dying.
  Json alive = Json::object();
  for (std::string_view k : {kind::Goblin, kind::SpearMan, kind::Archer, kind::Chicken, kind::GoldChicken}) alive[std::string(k)] = 0;
  for (const ai* g : in_play<ai>(scene))
    if (g->state != "dead") alive[std::string(g->kind())] = alive[std::string(g->kind())].get<int>() + 1;
  for (const chiken* c : in_play<chiken>(scene, true))
    if (!c->dying()) alive[c->kind()] = alive.value(c->kind(), 0) + 1;
  w["alive"] = alive;
  Json killed = Json::object();
  if (const world_tally* t = world_tally::of(scene)) {
    for (const auto& [kind, n] : t->killed) killed[kind] = n;
    for (const auto& [name, n] : t->counts) w[name] = n;
  }
  w["killed"] = killed;
  // The player's deeds are counted when they first happen; until then they are 0.
  for (std::string_view d : {deed::CoinsTaken, deed::MoneyEarned, deed::CastlesDestroyed, deed::HousesDestroyed,
                             deed::TargetsHit})
    if (!w.contains(d)) w[std::string(d)] = 0;
  // What still stands: castle parts, houses, targets not yet hit, coins lying about, and each
  // cannon with the balls it has fired.
  int castles = 0, houses = 0, targets = 0, coins = 0;
  Json cannons = Json::array();
  for (const castle_destroyer* c : in_play<castle_destroyer>(scene)) castles += c->des ? 0 : 1;
  for (const wood_house* h : in_play<wood_house>(scene)) houses += h->fallen ? 0 : 1;
  for (const mishen* m : in_play<mishen>(scene)) targets += m->des ? 0 : 1;
  coins += static_cast<int>(in_play<money_take>(scene).size());
  for (const cannon_enemy* c : in_play<cannon_enemy>(scene))
    cannons.push_back(Json{{"name", c->object()->name},
                           {"kind", c->big ? "big" : c->litle ? "small" : "medium"},
                           {"position", vec(c->object()->position())},
                           {"shots", c->shots_fired}});
  w["castle_parts_standing"] = castles;
  w["houses_standing"] = houses;
  w["targets_standing"] = targets;
  w["coins_lying"] = coins;
  w["cannons"] = cannons;
  return w;
}

// The fighting: the tally of shots, hits, kills and explosions, the guns on the scene, the shots
// in flight (rockets still on their launchers not counted) and the target dummies.
Json weapons_report(Scene& scene) {
  Json w;
  const weapon_stats* tally = scene.find_component<weapon_stats>();
  w["shots"] = tally ? tally->shots : 0;
  w["hits"] = tally ? tally->hits : 0;
  // The dummies count their own falls; the goblins that died in this play are kills too.
  long long kills = tally ? tally->kills : 0;
  if (const world_tally* t = world_tally::of(scene))
    for (const auto& [kind, n] : t->killed)
      if (kind != kind::Chicken && kind != kind::GoldChicken) kills += n;
  w["kills"] = kills;
  w["explosions"] = tally ? tally->explosions : 0;
  int guns = 0, ready = 0, bound = 0, in_flight = 0;
  Json dummies = Json::array();
  for (const gun* g : in_play<gun>(scene)) {
    ++guns;
    ready += g->can && !g->launched ? 1 : 0;
    bound += g->custom_control ? 1 : 0;
  }
  for (const ice_bullet* b : in_play<ice_bullet>(scene)) in_flight += b->wait_cunch || !b->col ? 0 : 1;
  for (const target_dummy* d : in_play<target_dummy>(scene))
    dummies.push_back(Json{{"position", vec(d->object()->position())}, {"hits", d->hits}, {"falls", d->falls},
                           {"down", d->down}});
  w["guns"] = guns;
  w["ready"] = ready;
  w["bound"] = bound;
  w["in_flight"] = in_flight;
  w["dummies"] = dummies;
  return w;
}

}  // namespace

std::string report_number(double v) { return rounded(v).dump(); }

std::string state_report(Game& game) {
  Scene& scene = game.scene();
  Json r;
  SceneObject* cam = scene.find_with_tag(tag::MainCamera);
  const constructor* editor = cam ? cam->get<constructor>() : nullptr;
  const std::string state = editor ? editor->state : "";
  r["mode"] = state == editor_state::Play ? "play" : "editor";
  r["state"] = state;
  r["time"] = rounded(scene.time());
  r["frame"] = game.frame_count();
  r["machine"] = machine_report(scene, scene.find_with_tag(tag::Machine));
  r["damage"] = damage_report(scene, scene.find_with_tag(tag::Machine));
  lamps_and_engines(scene, r);
  r["weapons"] = weapons_report(scene);
  Settings& settings = game.services().settings();
  r["money"] = settings.get_int(keys::Money.name);
  r["fuel"] = settings.get_text(keys::Fuel.name);
  if (cam) r["camera"] = vec(cam->position());
  // The windows on screen: the interface root's shown children.
  auto windows = Json::array();
  if (SceneObject* gui = scene.find_with_tag(tag::Interface))
    for (const auto& w : gui->children())
      if (w->active_self()) windows.push_back(w->name);
  r["windows"] = windows;
  r["buttons"] = buttons_report(editor);
  r["world"] = world_report(scene);
  return r.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace gy
