// The weapons of the catalogue at work in the game's own window, for a look at them: the starting
// car with a weapon on its roof and something to use it on in front.
//   weapons_demo flame|lightning|bomb|crate|rider|blades FILE.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/constructor.h"
#include "machine/messages.h"
#include "machine/orbit_camera.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "scenarios/game_scenes.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "weapons/chubr.h"
#include "weapons/electro.h"
#include "weapons/flamethrower.h"

using namespace gy;

namespace {

// Looks a catalogue block up by its exact name in the editor's list and gives a raw pointer into
// that list, so the editor keeps ownership. Empty entries are skipped, and an unknown name gives
// null.
SceneObject* templ(scenarios::HeadlessGame& g, const std::string& key) {
  for (auto& t : g.editor().objs)
    if (t && t->name == key) return t.get();
  return nullptr;
}

// The anchor of `on` that looks along `dir` in the machine's frame.
SceneObject* anchor(SceneObject& on, Vec3 dir) {
  // The offset is normalised, so only its direction counts and the size of the block does not
  // matter. A dot product above 0.9 accepts about 26 degrees either side of `dir`: an anchor
  // straight above scores 1 against up, one on the side scores 0.
  for (auto& c : on.children())
    if (c->name == part::Anchor && glm::dot(glm::normalize(c->position() - on.position()), dir) > 0.9f) return c.get();
  return nullptr;
}

// Mounts a block on the face of `on` that looks along `dir`, turned as the anchor there is turned.
// Gives null when the anchor or the block is not found, which is why the later uses of `weapon`
// check it first.
SceneObject* put(scenarios::HeadlessGame& g, const std::string& key, SceneObject& on, Vec3 dir) {
  SceneObject* a = anchor(on, dir);
  SceneObject* t = templ(g, key);
  return a && t ? g.editor().place_block(*t, a, a->rotation()) : nullptr;
}

float ground(Scene& s, float x, float z) {
  // The ray starts at y = 200 and is 400 long, so it finds ground between 200 and -200. Triggers
  // are ignored so that a zone's volume does not count as ground; a miss gives height 0.
  RaycastHit hit;
  PhysicsWorld* w = PhysicsWorld::of(s);
  return w && w->raycast(Vec3(x, 200, z), Vec3(0, -1, 0), 400, kAllLayers, &hit, QueryTriggers::Ignore) ? hit.point.y : 0;
}

// A crate standing on the ground `ahead` units in front of the machine, `tall` times as tall as
// it is wide (as tall as a goblin, so a roof weapon's aim meets it).
SceneObject* crate_ahead(scenarios::HeadlessGame& g, float ahead, bool enemy, float side = 0, float tall = 1) {
  SceneObject& root = g.root();
  const Vec3 p = root.position() + root.forward() * ahead + root.right() * side;
  // The lift is scaled with the height because the scale set below also stretches the crate
  // downwards from its origin: `tall` 2.2 raises it 1.21 above the ground, `tall` 1 only 0.55.
  SceneObject* c = g.scene().spawn(*g.scene().template_named("crate"),
                                   Vec3(p.x, ground(g.scene(), p.x, p.z) + 0.55f * tall, p.z), identity_quat());
  c->set_local_scale(Vec3(1, tall, 1));
  if (enemy) c->tag = tag::Enemy;
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means a wrong number of arguments, 1 a failure to start, to enter play or to save
  // the picture.
  if (argc != 3) {
    std::fprintf(stderr, "usage: weapons_demo flame|lightning|bomb|crate|rider|blades FILE.png\n");
    return 2;
  }
  const std::string what = argv[1], shot = argv[2];
  scenarios::HeadlessGame g("weapons-demo", {}, true);
  if (!g.start_editor()) {
    std::fprintf(stderr, "weapons_demo: %s\n", g.error().c_str());
    return 1;
  }
  Game& game = g.game();
  SceneObject& root = g.root();
  const Vec3 up(0, 1, 0), fwd(0, 0, 1);
  // Each mode is handled twice: here its blocks are mounted while the editor is still open, and
  // after press_play its target or motion is added. The bomb and crate modes mount nothing, so
  // `weapon` stays null for them.
  SceneObject* weapon = nullptr;
  if (what == "flame") weapon = put(g, "flamethrower", root, up);
  if (what == "lightning") weapon = put(g, "tesla", root, up);
  if (what == "rider") weapon = put(g, "rider", root, up);
  if (what == "blades") {
    // The front box is told from the others by its distance along z from the root: one a unit
    // ahead gives 1 and passes the 0.5 limit, one beside the root gives 0.
    SceneObject* front = nullptr;
    for (auto& c : root.children())
      if (c->name == "box" && glm::dot(c->position() - root.position(), fwd) > 0.5f) front = c.get();
    if (front) {
      put(g, "spike", *front, fwd);
      put(g, "saw", *front, up);
    }
    weapon = put(g, "blade", root, up);
  }
  game.frames(10);
  if (!g.press_play()) {
    std::fprintf(stderr, "weapons_demo: %s\n", g.error().c_str());
    return 1;
  }
  // The camera off to the front left, near enough to see the weapon at work.
  if (auto* cam = g.scene().find_component<orbit_camera>()) {
    cam->need_folow = false;
    cam->orbit = true;
    cam->angle = Vec3(-18, 145, 0);
    cam->dist.z = 6;
  }
  // The car gets these frames before any target appears, since the targets are placed from the
  // position and heading it has at that moment.
  game.frames(60);
  if (what == "flame") {
    crate_ahead(g, 4.5f, true, 0, 2.2f);
    game.frames(80);
    if (std::getenv("DEMO_DEBUG") && weapon)
      if (auto* ft = weapon->get<flamethrower>())
        std::fprintf(stderr, "flame: looping %d hot %d burns %d particles %zu at %g %g %g fwd %g %g %g\n", ft->looping,
                     ft->hot(), ft->burns_sent, ft->emiter ? ft->emiter->particle_count() : 0, weapon->position().x,
                     weapon->position().y, weapon->position().z, weapon->forward().x, weapon->forward().y,
                     weapon->forward().z);
  } else if (what == "lightning") {
    crate_ahead(g, 8, true, -2, 1.5f);
    auto* gun = weapon ? weapon->get<electro>() : nullptr;
    // Stops at the first frame in which `can` is set, so the picture is taken at that moment;
    // after 400 frames it goes on regardless.
    for (int i = 0; i < 400 && gun && !gun->can; ++i) game.frames(1);
    if (std::getenv("DEMO_DEBUG") && gun && gun->LR)
      std::fprintf(stderr, "arc: can %d points %d first %g %g %g last %g %g %g\n", gun->can, gun->LR->position_count(),
                   gun->LR->positions.front().x, gun->LR->positions.front().y, gun->LR->positions.front().z,
                   gun->LR->positions.back().x, gun->LR->positions.back().y, gun->LR->positions.back().z);
  } else if (what == "bomb") {
    const Vec3 p = root.position() + root.forward() * 4.0f + root.right() * 0.9f;
    SceneObject* bomb = g.scene().spawn(*templ(g, "bomb"), Vec3(p.x, ground(g.scene(), p.x, p.z) + 0.6f, p.z), identity_quat());
    bomb->add<RigidBody>();
    // The reference turns false once the bomb is removed, which ends the wait below; a raw pointer
    // could not tell. The wait is at most 600 frames, and two more frames follow before the
    // picture.
    ObjRef b(bomb);
    game.frames(30);
    root.broadcast(msg::Forward, true);
    for (int i = 0; i < 600 && b; ++i) game.frames(1);
    game.frames(2);
  } else if (what == "crate") {
    SceneObject* c = crate_ahead(g, 3.5f, false);
    game.frames(30);
    c->send(msg::Damage, 3);
    game.frames(6);
  } else if (what == "rider") {
    // Immortality goes out before every non-kinematic body is thrown down at 30 units a second, so
    // the order matters: the slam is meant for the rider, not for breaking the machine.
    root.broadcast(msg::Immortality, true);
    for (RigidBody* b : root.get_all_in_children<RigidBody>())
      if (!b->is_kinematic) b->set_velocity(Vec3(0, -30, 0));
    game.frames(4);
    if (std::getenv("DEMO_DEBUG") && weapon)
      if (auto* fig = weapon->get<chubr>())
        std::fprintf(stderr, "rider: seated %d thrown %d\n", fig->seated(), fig->thrown);
  } else if (what == "blades") {
    root.broadcast(msg::Forward, true);
    game.frames(60);
  }
  std::string why;
  if (!game.screenshot(shot, &why)) {
    std::fprintf(stderr, "weapons_demo: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
