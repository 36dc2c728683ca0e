// Guns, rockets and shells in the real game on the shipped content, in play on the meadow: what a
// gun sees and when it fires, how a held button fires it, a launcher's one rocket, where a
// bullet stops, and how far a shell's burst reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/state_report.h"
#include "editor/button_editor.h"
#include "editor/constructor.h"
#include "machine/messages.h"
#include "model/catalogue/menu_image.h"
#include "model/catalogue/messages.h"
#include "model/catalogue/obj_tupe.h"
#include "model/catalogue/scene_names.h"
#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/ui_system.h"
#include "scenarios/game_scenes.h"
#include "weapons/gun.h"
#include "weapons/ice_bullet.h"
#include "weapons/messages.h"
#include "weapons/target_dummy.h"
#include "editor/messages.h"

using namespace gy;

namespace {

// Writes down the messages a target hears, in order.
struct Recorder : ComponentOf<Recorder> {
  GY_COMPONENT_NAME("test_recorder")
  std::vector<std::string> heard;
  static void handlers(Handlers<Recorder>& h) {
    h.on(msg::HitByShot, &Recorder::AddDamage);
    h.on(msg::DeathFrozen, &Recorder::ClodDead);
    h.on(msg::Damage, &Recorder::Damage);
  }
  void AddDamage(int d) { heard.push_back("AddDamage " + std::to_string(d)); }
  void ClodDead() { heard.push_back("ClodDead"); }
  void Damage(int d) { heard.push_back("Damage " + std::to_string(d)); }
};

// A clear stretch of the meadow, left of the start and away from the shooting range.
const Vec3 kField{-14, 1.0f, -12};

struct InPlay {
  scenarios::HeadlessGame g;
  explicit InPlay(const std::string& name) : g("weapons-" + name) {
    EXPECT_TRUE(g.start_editor()) << g.error();
    EXPECT_TRUE(g.press_play()) << g.error();
    g.game().frames(10);
  }
  Scene& scene() { return g.scene(); }
  void seconds(float s) { g.game().frames(static_cast<int>(s * 60 + 0.5f)); }
  nlohmann::json report() { return nlohmann::json::parse(state_report(g.game())); }

  SceneObject* block_template(const std::string& name) {
    for (auto& t : g.editor().objs)
      if (t && t->name == name) return t.get();
    ADD_FAILURE() << "no block " << name;
    return nullptr;
  }
  // A weapon block standing on its own in the field, looking along +z.
  gun* weapon(const std::string& name, Vec3 at = kField) {
    SceneObject* t = block_template(name);
    if (!t) return nullptr;
    SceneObject* o = scene().spawn(*t, at, Quat(1, 0, 0, 0));
    return o->get<gun>();
  }
  // A box of the given tag (a wall, or an enemy that writes down what it hears) with its near
  // face `distance` units along +z from `from`.
  SceneObject* box(Vec3 from, float distance, const std::string& tag, Vec3 size = {1, 1, 1}) {
    SceneObject* o = scene().create("target");
    o->tag = tag;
    o->set_position(from + Vec3(0, 0, distance + size.z / 2));
    o->add<BoxCollider>()->size = size;
    o->add<Recorder>();
    return o;
  }
};

Vec3 muzzle_of(gun* g) { return g->gun_inst->position(); }

}  // namespace

// The aiming ray is 10 units long, from the muzzle along the block's forward axis: an enemy on
// the axis whose face is 9.9 units away is fired at, one at 10.1 is not, nor one beside the axis
// or an object that is no enemy.
TEST(Guns, AGunFiresAtAnEnemyOnItsAxisWithinTenUnits) {
  struct Case {
    float distance, sideways;
    const char* tag;
    bool fires;
  };
  const Case cases[] = {
      {9.9f, 0, "enemy", true},
      {10.1f, 0, "enemy", false},
      {5, 1.5f, "enemy", false},  // beside the axis
      {5, 0, "Untagged", false},  // not an enemy
  };
  InPlay p("range");
  for (const Case& c : cases) {
    gun* g = p.weapon("gun");
    ASSERT_NE(g, nullptr);
    SceneObject* target = p.box(muzzle_of(g) + Vec3(c.sideways, 0, 0), c.distance, c.tag, {1, 1, 0.2f});
    p.seconds(0.1f);
    EXPECT_EQ(g->shots_fired > 0, c.fires) << c.distance << " units, " << c.sideways << " aside, " << c.tag;
    p.scene().remove(g->object());
    p.scene().remove(target);
    p.seconds(0.5f);
  }
}

// With the default reload time an automatic gun facing an enemy fires at 0, 3 and 6 s and never
// in between; taken over by a button it fires only while the button is held (either direction),
// ignores other values and stops on 0.
TEST(Guns, AGunReloadsForItsRangeAndABoundGunFiresOnlyWhileHeld) {
  InPlay p("reload");
  gun* g = p.weapon("gun");
  ASSERT_NE(g, nullptr);
  g->range = gun{}.range;
  ASSERT_FLOAT_EQ(g->range, 3);
  SceneObject* target = p.box(muzzle_of(g), 30, "enemy", {6, 6, 1});  // out of range at first
  std::vector<double> at;
  auto watch = [&](float seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      const long long before = g->shots_fired;
      p.g.game().frames(1);
      if (g->shots_fired != before) at.push_back(p.scene().time());
    }
  };
  target->set_position(muzzle_of(g) + Vec3(0, 0, 4));
  const double start = p.scene().time();
  watch(7);
  ASSERT_EQ(at.size(), 3u);
  // A gun sees it is ready again in the frame after its reload ends.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at[k] - start, 3.0 * k, 0.1) << "shot " << k;

  // Bound: the enemy before it is no reason to fire any more.
  g->object()->send(msg::CustomControl, true);
  at.clear();
  watch(4);
  EXPECT_TRUE(at.empty()) << "a bound gun does not fire by itself";
  struct Step {
    int drive;
    bool fires;
  };
  for (const Step s : {Step{-1, true}, Step{2, true}, Step{0, false}, Step{1, true}}) {
    g->object()->send(msg::CustomDrive, s.drive);
    at.clear();
    watch(3.1f);
    EXPECT_EQ(!at.empty(), s.fires) << "custom_go " << s.drive;
  }
}

// A launcher sends its rocket off once, however long its button is held: the rocket leaves the
// launcher, flies on with its exhaust burning, and is gone 5 s later; the launcher is spent.
TEST(Guns, ARocketLauncherLaunchesItsRocketOnce) {
  InPlay p("rocket");
  gun* g = p.weapon("rocket_launcher");
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->rocket);
  ObjRef rocket = g->rocket;
  const Vec3 on_rail = rocket->position();
  p.seconds(1);
  EXPECT_LT(glm::length(rocket->position() - on_rail), 1e-4f) << "a rocket waits on its launcher";
  g->object()->send(msg::CustomControl, true);
  g->object()->send(msg::CustomDrive, 1);
  p.seconds(1);
  ASSERT_TRUE(rocket);
  EXPECT_EQ(rocket->parent(), nullptr) << "it left the launcher";
  EXPECT_GT(rocket->position().z - on_rail.z, 15) << "and flies on at its speed";
  p.seconds(10);
  EXPECT_EQ(g->shots_fired, 1);
  EXPECT_TRUE(g->launched);
  EXPECT_FALSE(rocket) << "a rocket is gone 5 s after its launch";
}

// A player's bullet passes through the ground and anything that is no enemy; the first enemy it
// meets (one that moves, a kinematic body) hears "AddDamage" and then its death, and the bullet
// is gone, sparing the enemy behind.
TEST(Guns, ABulletPassesThroughTheGroundAndStopsOnTheFirstEnemy) {
  InPlay p("bullet");
  const Vec3 start{kField.x, -0.4f, kField.z};  // in the ground, under the grass
  SceneObject* wall = p.box(start, 3, "Untagged", {2, 2, 0.5f});
  SceneObject* first = p.box(start, 8, "enemy", {2, 2, 0.3f});
  SceneObject* second = p.box(start, 12, "enemy", {2, 2, 0.3f});
  // An enemy that walks (a goblin) is a kinematic body of its own.
  first->add<RigidBody>()->is_kinematic = true;
  SceneObject* shot = p.scene().spawn(*p.scene().template_named("bullet"), start, Quat(1, 0, 0, 0));
  ObjRef bullet(shot);
  p.seconds(1);
  EXPECT_TRUE(wall->get<Recorder>()->heard.empty());
  EXPECT_EQ(first->get<Recorder>()->heard, (std::vector<std::string>{"AddDamage 1", "ClodDead"}));
  EXPECT_TRUE(second->get<Recorder>()->heard.empty());
  EXPECT_FALSE(bullet);
  ObjRef sparks(p.scene().find_root("ice_sparks"));
  EXPECT_TRUE(sparks) << "the hit throws its sparks";
  p.seconds(1.5f);
  EXPECT_FALSE(sparks) << "and they go again";
}

// A shell bursts at its first touch: everything within 5 units takes "Damage" and "AddDamage",
// the blocks of the machine beside it too, and an explosion is left there.
TEST(Guns, AShellBurstingByTheMachineHurtsTheBlocksNearIt) {
  InPlay p("shell");
  SceneObject& root = p.g.root();
  // Blocks are held by reference: one whose energy the burst uses up is gone afterwards.
  std::vector<std::pair<ObjRef, int>> near, far;
  SceneObject* enemy = p.box(root.position() + Vec3(0, -0.5f, 0), 3, "enemy");
  SceneObject* beyond = p.box(root.position() + Vec3(0, -0.5f, 0), 6, "enemy");  // out of the burst's reach
  for (SceneObject* o : scene_index(root))
    if (auto* t = o->get<obj_tupe>(); t && o != &root)
      (glm::length(o->position() - root.position()) < 4 ? near : far).push_back({ObjRef(o), t->energy});
  ASSERT_FALSE(near.empty());
  // Dropped onto the roof, nose down.
  ObjRef shell(p.scene().spawn(*p.scene().template_named("shell"), root.position() + Vec3(0, 2.5f, 0), euler(90, 0, 0)));
  p.seconds(1);
  EXPECT_FALSE(shell);
  for (const auto& [block, before] : near) {
    if (block) EXPECT_EQ(block->get<obj_tupe>()->energy, before - 2) << block->name;
    else EXPECT_LE(before - 2, 0) << "a block with energy left was removed";
  }
  EXPECT_EQ(enemy->get<Recorder>()->heard, (std::vector<std::string>{"Damage 2", "AddDamage 2"}));
  EXPECT_TRUE(beyond->get<Recorder>()->heard.empty());
  EXPECT_NE(p.scene().find_root("explosion"), nullptr);
  EXPECT_EQ(p.report()["weapons"]["explosions"], 1);
}

// An enemy's ball flies through the ground and knocks the block of the machine it reaches.
TEST(Guns, AnEnemyBallDamagesTheBlockItHits) {
  InPlay p("ball");
  SceneObject& root = p.g.root();
  SceneObject* front = nullptr;
  for (SceneObject* o : scene_index(root))
    if (o->get<menu_image>() && o->position().z - root.position().z > 0.9f && std::abs(o->position().x - root.position().x) < 0.1f)
      front = o;
  ASSERT_NE(front, nullptr);
  const int before = front->get<obj_tupe>()->energy;
  const Vec3 from = front->position() + Vec3(0, 0, 8);
  p.scene().spawn(*p.scene().template_named("enemy_ball"), from, euler(0, 180, 0));
  p.seconds(1);
  EXPECT_EQ(front->get<obj_tupe>()->energy, before - 1);
}

// A gun before the dummy of the shooting range shoots it down: the report counts the shots, the
// hits and the kill; the dummy stands up again a few seconds later.
TEST(Guns, ATargetDummyFallsWhenBeatenAndTheReportCountsTheFight) {
  InPlay p("dummy");
  SceneObject* d = p.scene().spawn(*p.scene().template_named("target_dummy"), kField + Vec3(0, -1, 6), Quat(1, 0, 0, 0));
  auto* dummy = d->get<target_dummy>();
  gun* g = p.weapon("gun", kField + Vec3(0, 0.4f, 0));
  ASSERT_NE(g, nullptr);
  p.seconds(3);
  EXPECT_EQ(dummy->falls, 1);
  EXPECT_TRUE(dummy->down);
  EXPECT_EQ(dummy->last_death, "ClodDead");
  const auto w = p.report()["weapons"];
  EXPECT_GE(w["shots"].get<int>(), dummy->energy);
  EXPECT_EQ(w["hits"], dummy->hits);
  EXPECT_EQ(w["kills"], 1);
  p.scene().remove(g->object());
  p.seconds(6);
  EXPECT_FALSE(dummy->down) << "it stood up again";
  EXPECT_EQ(d->tag, tag::Enemy);
  EXPECT_EQ(dummy->health, dummy->energy);
}

// The armed car on the firing line of the shooting range: its gun, its cannon and its rocket
// fire at the dummy ahead by themselves and bring it down; when it stands up again the gun and
// the cannon bring it down again (the launcher is spent). The car itself is not hurt.
TEST(Guns, TheArmedCarAtTheRangeShootsTheDummyDown) {
  scenarios::HeadlessGame g("weapons-range");
  ASSERT_TRUE(scenarios::armed_car_at_range(g)) << g.error();
  ASSERT_TRUE(g.press_play()) << g.error();
  auto weapons = [&] { return nlohmann::json::parse(state_report(g.game()))["weapons"]; };
  g.game().frames(3 * 60);
  auto w = weapons();
  EXPECT_EQ(w["dummies"][1]["falls"], 1) << w.dump();
  EXPECT_EQ(w["kills"], 1) << w.dump();
  EXPECT_GE(w["explosions"].get<int>(), 2) << "the rocket's and a shell's: " << w.dump();
  g.game().frames(8 * 60);
  w = weapons();
  EXPECT_EQ(w["dummies"][1]["falls"], 2) << w.dump();
  EXPECT_GE(w["shots"].get<int>(), 6) << w.dump();
  EXPECT_EQ(w["guns"], 3) << w.dump();
  const auto r = nlohmann::json::parse(state_report(g.game()));
  EXPECT_EQ(r["damage"]["destroyed"], 0) << r["damage"].dump();
  EXPECT_LT(std::abs(r["machine"]["velocity"][2].get<float>()), 0.5f) << "it stands: " << r["machine"].dump();
}

// A gun bound to a control button through the editor's steps: picking its barrel binds the gun
// block; in play it no longer fires at the enemy before it by itself, fires while the button is
// held and stops when it is let go.
TEST(Guns, AGunBoundToAControlButtonFiresWhileTheButtonIsHeld) {
  scenarios::HeadlessGame g("weapons-button");
  ASSERT_TRUE(g.start_editor()) << g.error();
  constructor& e = g.editor();
  SceneObject* cam = g.scene().find_with_tag(tag::MainCamera);
  auto send = [&](std::string_view m, const Arg& a = {}) { cam->send(m, a); };
  // The gun on the root's front anchor, as the player builds it.
  SceneObject* front = nullptr;
  for (auto& c : g.root().children())
    if (c->name == part::Anchor && c->position().z - g.root().position().z > 0.9f) front = c.get();
  ASSERT_NE(front, nullptr);
  SceneObject* block_box = nullptr;
  for (SceneObject* o : scene_index(g.root()))
    if (o->get<menu_image>() && glm::length(o->position() - front->position()) < 0.1f) block_box = o;
  // The default car has a box there: put the gun on that box's top.
  SceneObject* on = block_box ? block_box : &g.root();
  SceneObject* anchor = nullptr;
  for (auto& c : on->children())
    if (c->name == part::Anchor && c->position().y - on->position().y > 0.9f) anchor = c.get();
  ASSERT_NE(anchor, nullptr);
  int index = -1;
  for (size_t i = 0; i < e.objs.size(); ++i)
    if (e.objs[i] && e.objs[i]->name == "gun") index = static_cast<int>(i);
  send(msg::SelectBlock, index);
  g.game().frames(1);
  e.show_preview_on(anchor);
  for (int i = 0; i < 240 && !e.can_create; ++i) g.game().frames(1);
  ASSERT_TRUE(e.can_create);
  std::string why;
  ASSERT_TRUE(g.game().ui().press("constructor/build", &why)) << why;
  g.game().frames(2);
  SceneObject* block = anchor->parent()->child(anchor->parent()->child_count() - 1);
  ASSERT_EQ(block->name, "gun");
  gun* gn = block->get<gun>();
  ASSERT_NE(gn, nullptr);

  send(msg::OpenControlsMenu);
  send(msg::NewButton);
  button_editor& be = *e.button_editor_part();
  be.place_button({300, -40});
  send(msg::NewButtonPlaced);
  SceneObject* picked = be.bindable_part(block->find("barrel"));
  EXPECT_EQ(picked, block) << "a tap on the barrel binds the gun block";
  be.bind_part(picked);
  send(msg::PartsBound);
  send(msg::DirectionsChosen);
  send(msg::IconChosen, 0);
  ASSERT_EQ(e.state, "constructor");
  ASSERT_TRUE(g.press_play()) << g.error();
  g.game().frames(10);
  gn = nullptr;
  for (SceneObject* o : scene_index(g.root()))
    if (auto* x = o->get<gun>()) gn = x;
  ASSERT_NE(gn, nullptr);
  EXPECT_TRUE(gn->custom_control) << "the button took the gun over when play began";
  SceneObject* target = g.scene().create("target");
  target->tag = tag::Enemy;
  target->set_position(gn->gun_inst->position() + gn->object()->forward() * 5.0f);
  target->add<BoxCollider>()->size = Vec3(2, 2, 0.5f);
  g.game().frames(60);
  EXPECT_EQ(gn->shots_fired, 0) << "a bound gun waits for its button";
  SceneObject* button = g.scene().find_with_tag(tag::Interface)->find("controls/cbutton1");
  ASSERT_NE(button, nullptr);
  button->send(msg::ButtonPressed);
  g.game().frames(60);
  const long long held = gn->shots_fired;
  EXPECT_GE(held, 3) << "four shots a second while held";
  button->send(msg::ButtonReleased);
  g.game().frames(60);
  EXPECT_LE(gn->shots_fired, held + 1);
}

// The Cannon Cart of the shared list's seeds, its gun on the box before its cannon: driven up to
// a dummy, both fire and bring it down, and no shell bursts on the cart itself.
TEST(Guns, TheCannonCartSeedShootsWithoutHurtingItself) {
  scenarios::HeadlessGame g("weapons-cannon-cart");
  ASSERT_TRUE(g.start_editor()) << g.error();
  const std::string name = "Cannon Cart";
  std::filesystem::copy_file(std::filesystem::path(GEARYARD_SOURCE_DIR) / "tools/db/seed" / (name + ".rgm"),
                             g.data() / "saves1" / (name + ".rgm"), std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(g.load(name, 11, 2000)) << g.error();
  g.root().set_position(kField);
  ASSERT_TRUE(g.press_play()) << g.error();
  g.game().frames(30);
  const Vec3 ahead = g.root().position() + g.root().forward() * 8.0f;
  g.scene().spawn(*g.scene().template_named("target_dummy"), Vec3(ahead.x, 0, ahead.z), Quat(1, 0, 0, 0));
  const int blocks = nlohmann::json::parse(state_report(g.game()))["machine"]["blocks"];
  g.game().frames(7 * 60);
  const auto r = nlohmann::json::parse(state_report(g.game()));
  int cannon_shots = 0;
  for (SceneObject* o : scene_index(g.root()))
    if (auto* gn = o->get<gun>(); gn && o->name == "cannon") cannon_shots = static_cast<int>(gn->shots_fired);
  EXPECT_GE(cannon_shots, 2) << r["weapons"].dump();
  EXPECT_GE(r["weapons"]["kills"].get<int>(), 1) << r["weapons"].dump();
  EXPECT_EQ(r["damage"]["destroyed"], 0) << r["damage"].dump();
  EXPECT_EQ(r["machine"]["blocks"], blocks);
}

// "PlaceTarget" to the weapons object (as a script's `message weapons PlaceTarget 6` sends it)
// stands a dummy on the ground that far before the machine, its target towards it.
TEST(Guns, ADummyCanBePlacedBeforeTheMachine) {
  InPlay p("place");
  SceneObject* weapons = p.scene().find_with_tag(tag::Weapons);
  ASSERT_NE(weapons, nullptr);
  const size_t before = p.report()["weapons"]["dummies"].size();
  weapons->send(msg::PlaceTarget, 6);
  p.seconds(0.1f);
  const auto dummies = p.report()["weapons"]["dummies"];
  ASSERT_EQ(dummies.size(), before + 1);
  SceneObject* d = nullptr;
  for (const auto& r : p.scene().roots())
    if (r->get<target_dummy>() && r->parent() == nullptr && glm::length(r->position() - p.g.root().position()) < 7) d = r.get();
  ASSERT_NE(d, nullptr);
  const Vec3 to = d->position() - p.g.root().position();
  EXPECT_NEAR(glm::length(Vec3(to.x, 0, to.z)), 6, 0.1f);
  EXPECT_NEAR(d->position().y, 0, 0.2f) << "on the meadow";
  EXPECT_LT(glm::dot(d->forward(), p.g.root().forward()), -0.99f) << "facing the machine";
  EXPECT_EQ(d->tag, tag::Enemy);
}

// An explosion throws the loose bodies within its radius away from it, the nearer the harder,
// and leaves those beyond it and fixed things alone; its effect object goes when it is over.
TEST(Guns, AnExplosionThrowsWhatStandsWithinItsRadius) {
  InPlay p("blast");
  auto crate = [&](Vec3 offset) {
    SceneObject* o = p.scene().create("crate");
    o->set_position(kField + offset);
    o->add<BoxCollider>()->size = Vec3(0.6f);
    o->add<RigidBody>()->mass = 1;
    return o;
  };
  SceneObject* near = crate({2, 0, 0});
  SceneObject* farther = crate({-4, 0, 0});
  SceneObject* beyond = crate({0, 0, 9});
  p.seconds(1);  // they settle on the meadow
  ASSERT_LT(glm::length(beyond->get<RigidBody>()->velocity()), 0.05f);
  const Vec3 before[] = {near->position(), farther->position(), beyond->position()};
  ObjRef blast(p.scene().spawn(*p.scene().template_named("explosion"), kField, Quat(1, 0, 0, 0)));
  p.seconds(0.1f);
  const Vec3 v_near = near->get<RigidBody>()->velocity(), v_farther = farther->get<RigidBody>()->velocity();
  EXPECT_GT(v_near.x, 1) << "thrown away from the blast";
  EXPECT_GT(v_near.y, 0) << "and up";
  EXPECT_LT(v_farther.x, -0.2f);
  EXPECT_GT(glm::length(v_near), glm::length(v_farther)) << "the nearer the harder";
  EXPECT_LT(glm::length(beyond->get<RigidBody>()->velocity()), 0.05f);
  EXPECT_LT(glm::length(beyond->position() - before[2]), 0.05f);
  EXPECT_EQ(p.report()["weapons"]["explosions"], 1);
  p.seconds(4);
  EXPECT_FALSE(blast) << "the effect is gone when its smoke is";
}
