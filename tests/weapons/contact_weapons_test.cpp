// The weapons that act by touch, on the shipped content: blades cut what runs into them, bombs
// go off under a wheel and not on the ground, crates fall apart, and the rider sits in the
// machine until a hard hit throws it out limp.
#include <gtest/gtest.h>

#include "editor/messages.h"
#include "editor/painter.h"
#include "machine/messages.h"
#include "model/catalogue/obj_tupe.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/hinge_joint.h"
#include "platform/render/mesh_renderer.h"
#include "weapons/chubr.h"
#include "weapons/destroyer.h"
#include "weapons/knife.h"
#include "weapons/unwat_bomb.h"
#include "weapons_fixture.h"

using namespace gy;
using namespace gy::weapons_test;

namespace {

// The anchor of `on` that looks along `dir`.
SceneObject* anchor_towards(SceneObject& on, Vec3 dir) {
  for (auto& c : on.children())
    if (c->name == part::Anchor && glm::dot(glm::normalize(c->position() - on.position()), dir) > 0.9f) return c.get();
  return nullptr;
}

int roots_named(Scene& s, const std::string& name) {
  int n = 0;
  for (const auto& r : s.roots()) n += r->name == name && !r->removal_pending() ? 1 : 0;
  return n;
}

}  // namespace

// Each blade of the catalogue, standing in the world with its edge up, cuts a target dropped
// onto it: "Dead" goes to the target. A target that does not answer it is only bumped.
TEST(Blades, EveryBladeCutsWhatFallsOntoItsEdge) {
  World w("blades");
  float x = 40;
  for (const char* key : {"spike", "blade", "saw", "drill"}) {
    SCOPED_TRACE(key);
    x += 6;
    const Vec3 at(x, w.ground(x, 40) + 0.6f, 40);
    SceneObject* b = w.block(key, at);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->get_all_in_children<knife>().empty());
    hit_log* chicken = w.target(at + Vec3(0, 2.5f, 0), /*enemy=*/false, /*body_mass=*/1, Vec3(0.4f));
    w.seconds(1.5);
    EXPECT_GT(chicken->cuts, 0) << "the falling target was not cut";
  }
}

// A saw on the car's front and a drill on its roof: their drawn blades stand still in the editor
// and turn in play, while the cutting parts with their colliders hold still on the machine. A
// painted saw's blade takes the paint, and keeps it through a save and a load.
TEST(Blades, SawsAndDrillsTurnInPlayOnlyAndOnlyAsDrawn) {
  World w("turning");
  SceneObject& root = w.g.root();
  SceneObject* front = nullptr;
  for (auto& c : root.children())
    if (c->name == "box" && glm::dot(c->position() - root.position(), Vec3(0, 0, 1)) > 0.5f) front = c.get();
  ASSERT_NE(front, nullptr);
  const Vec3 up(0, 1, 0);
  ASSERT_NE(w.g.editor().place_block(*w.catalogue("saw"), anchor_towards(*front, up), anchor_towards(*front, up)->rotation()),
            nullptr);
  ASSERT_NE(w.g.editor().place_block(*w.catalogue("drill"), anchor_towards(root, up), anchor_towards(root, up)->rotation()),
            nullptr);
  w.frames(2);
  auto placed = [&](const char* key) -> SceneObject* {
    for (knife* k : root.get_all_in_children<knife>())
      if (k->object()->parent() && k->object()->parent()->name == key) return k->object();
    return nullptr;
  };

  // Painting the saw paints its blade; the teeth keep their steel.
  SceneObject* saw = placed("saw")->parent();
  const Color paint{0.3f, 0.2f, 0.8f, 1};
  w.g.editor().object()->send(msg::OpenPainting);
  w.g.editor().painter_part()->color_p = paint;
  w.g.editor().painter_part()->paint_pick(saw);
  w.g.editor().object()->send(msg::ClosePainting);
  ASSERT_TRUE(w.g.save("turning"));
  ASSERT_TRUE(w.g.load("turning", w.g.block_count()));
  w.frames(2);

  struct Blade {
    const char* key;
    SceneObject* cutter;
    SceneObject* drawn;
  };
  std::vector<Blade> blades;
  for (const char* key : {"saw", "drill"}) {
    SCOPED_TRACE(key);
    SceneObject* cutter = placed(key);
    ASSERT_NE(cutter, nullptr);
    SceneObject* drawn = cutter->find(part::TurningBlade);
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(drawn->in_record);
    EXPECT_EQ(cutter->get<MeshRenderer>(), nullptr) << "the cutting part itself is not drawn";
    ASSERT_NE(drawn->get<MeshRenderer>(), nullptr);
    blades.push_back({key, cutter, drawn});
  }
  const Color saw_colour = blades[0].drawn->get<MeshRenderer>()->shared_material()->main_color();
  EXPECT_NEAR(saw_colour.r, paint.r, 1e-3) << "the loaded saw lost its paint";
  EXPECT_NEAR(saw_colour.g, paint.g, 1e-3);
  EXPECT_NE(blades[0].drawn->child(0)->get<MeshRenderer>()->shared_material()->main_color().r, paint.r);

  const auto still = [](Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 0.99999f; };
  std::vector<Quat> drawn_at, cutter_at;
  for (const Blade& b : blades) {
    drawn_at.push_back(b.drawn->local_rotation());
    cutter_at.push_back(b.cutter->local_rotation());
  }
  w.frames(30);
  for (size_t i = 0; i < blades.size(); ++i)
    EXPECT_TRUE(still(blades[i].drawn->local_rotation(), drawn_at[i])) << blades[i].key << " turned in the editor";

  ASSERT_TRUE(w.g.press_play()) << w.g.error();
  for (int sample = 0; sample < 3; ++sample) {
    for (size_t i = 0; i < blades.size(); ++i) drawn_at[i] = blades[i].drawn->local_rotation();
    w.frames(10);
    for (size_t i = 0; i < blades.size(); ++i) {
      SCOPED_TRACE(blades[i].key);
      EXPECT_FALSE(still(blades[i].drawn->local_rotation(), drawn_at[i])) << "the blade stood still in play";
      EXPECT_TRUE(still(blades[i].cutter->local_rotation(), cutter_at[i])) << "the collider turned";
    }
  }
}

// A crate of energy 3 takes three hits of 1, puffing splinters each time at its dust point, and
// falls apart on the third; one without a dust point puffs at its own place; a bomb's 20 breaks
// one at once.
TEST(Breakables, ACrateFallsApartOnTheHitThatUsesItsEnergyUp) {
  World w("crates");
  SceneObject* templ = w.scene().template_named("crate");
  ASSERT_NE(templ, nullptr);
  EXPECT_GT(roots_named(w.scene(), "world"), 0);
  struct Case {
    bool dust_point;
    int hit, hits_to_break;
  };
  float x = 80;
  for (const Case c : {Case{true, 1, 3}, Case{false, 1, 3}, Case{true, 20, 1}}) {
    SCOPED_TRACE(c.hit);
    x += 5;
    SceneObject* crate = w.scene().spawn(*templ, Vec3(x, 40, 80), identity_quat());
    if (!c.dust_point) w.scene().remove(crate->find(part::DustPoint));
    w.frames(1);
    auto* d = crate->get<destroyer>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->energy, 3);
    const Vec3 puff_at = c.dust_point ? crate->find(part::DustPoint)->position() : crate->position();
    for (int i = 1; i <= c.hits_to_break; ++i) {
      const int before = roots_named(w.scene(), "crate_splinters");
      crate->send(msg::Damage, c.hit);
      EXPECT_EQ(roots_named(w.scene(), "crate_splinters"), before + 1) << "hit " << i;
      SceneObject* puff = w.scene().roots().back().get();
      EXPECT_LT(glm::length(puff->position() - puff_at), 1e-3f);
      EXPECT_EQ(crate->removal_pending(), i == c.hits_to_break) << "hit " << i;
    }
    w.frames(1);
  }
}

// A bomb lying on the terrain stays there; when the starting car drives its front wheel onto it
// the wheel's block takes "Damage" 20 once (through its tyre, which in play is a body of its own),
// a splash and a bang appear and the bomb is gone.
TEST(Bombs, ABombOnTheGroundStaysUntilAWheelRollsOntoIt) {
  World w("bomb");
  ASSERT_TRUE(w.g.press_play()) << w.g.error();
  w.seconds(1.5);
  SceneObject& root = w.g.root();
  // The front-right tyre: in play a wheel's moving part is a body of its own in the scene.
  SceneObject* tyre = nullptr;
  for (const auto& r : w.scene().roots())
    if (r->name == part::MovingPart && r->get<RigidBody>()) {
      const Vec3 rel = r->position() - root.position();
      if (glm::dot(rel, root.forward()) > 0.5f && glm::dot(rel, root.right()) > 0.5f) tyre = r.get();
    }
  ASSERT_NE(tyre, nullptr);
  // The block whose wheel drive holds the tyre (a steering wheel's knuckle holds the axle's wheel).
  SceneObject* wheel_block = nullptr;
  for (SceneObject* o : scene_index(root))
    if (o->get<obj_tupe>() && glm::length(o->position() - tyre->position()) < 1.2f) wheel_block = o;
  ASSERT_NE(wheel_block, nullptr);
  auto* heard = wheel_block->add<hit_log>();

  // The bomb is dropped a little ahead of the tyre and settles on the ground.
  const Vec3 ahead = tyre->position() + root.forward() * 2.5f;
  SceneObject* bomb = w.scene().spawn(*w.catalogue("bomb"), Vec3(ahead.x, w.ground(ahead.x, ahead.z) + 1.0f, ahead.z),
                                      identity_quat());
  bomb->name = "bomb";
  bomb->add<RigidBody>()->mass = 1;
  w.seconds(2);
  ASSERT_FALSE(bomb->destroyed() || bomb->removal_pending()) << "the ground set the bomb off";
  EXPECT_EQ(roots_named(w.scene(), "bomb_splash"), 0);

  ObjRef bomb_ref(bomb);
  root.broadcast(msg::Forward, true);
  for (int i = 0; i < 6 * 60 && bomb_ref; ++i) w.frames(1);
  root.broadcast(msg::Forward, false);
  ASSERT_FALSE(bomb_ref) << "the wheel drove onto the bomb and it did not go off";
  EXPECT_EQ(heard->damage_messages, 1);
  EXPECT_EQ(heard->damage, unwat_bomb::kDamage);
  EXPECT_EQ(roots_named(w.scene(), "bomb_splash"), 1);
  EXPECT_EQ(roots_named(w.scene(), "bomb_sound"), 1);
  EXPECT_EQ(w.weapons_report()["explosions"], 1);
}

// The rider on the car's roof: posed and without collisions in the editor, held to the machine
// while it drives, and thrown out limp, its limbs still on their hinges, when the car lands hard.
TEST(Rider, SitsInTheMachineUntilAHardLandingThrowsItOutLimp) {
  World w("rider");
  SceneObject& root = w.g.root();
  SceneObject* anchor = nullptr;
  for (auto& c : root.children())
    if (c->name == part::Anchor && glm::dot(c->position() - root.position(), Vec3(0, 1, 0)) > 0.9f) anchor = c.get();
  ASSERT_NE(anchor, nullptr);
  SceneObject* rider = w.scene().spawn(*w.catalogue("rider"), anchor->position(), anchor->rotation(), &root);
  rider->name = "rider";
  w.frames(2);
  auto* fig = rider->get<chubr>();
  ASSERT_NE(fig, nullptr);
  ASSERT_NE(fig->joint, nullptr);
  EXPECT_GE(fig->bodyes.size(), 6u);
  for (RigidBody* b : fig->bodyes) EXPECT_TRUE(b->is_kinematic);
  for (Collider* c : fig->colls) EXPECT_EQ(c->enabled, c->object() == rider);

  ASSERT_TRUE(w.g.press_play()) << w.g.error();
  root.broadcast(msg::Immortality, true);  // hard hits hurt, as with immortality switched off
  w.seconds(1);
  for (RigidBody* b : fig->bodyes) EXPECT_FALSE(b->is_kinematic);
  SceneObject* torso = fig->joint->object();
  SceneObject* head = torso->find("head");
  ASSERT_NE(head, nullptr);
  const float neck = glm::length(head->position() - torso->position());
  const Vec3 seat = root.inverse_transform_point(torso->position());
  // Five seconds over the hills, bumps and all, turning for a while.
  root.broadcast(msg::Forward, true);
  w.seconds(2.5);
  root.broadcast(msg::Left, true);
  w.seconds(2.5);
  root.broadcast(msg::Left, false);
  root.broadcast(msg::Forward, false);
  w.seconds(1);
  EXPECT_TRUE(fig->seated()) << "driving threw the rider";
  EXPECT_LT(glm::length(root.inverse_transform_point(torso->position()) - seat), 0.1f) << "held in its seat";

  // A hard landing: the whole machine slammed down onto the ground.
  for (RigidBody* b : root.get_all_in_children<RigidBody>())
    if (!b->is_kinematic) b->set_velocity(Vec3(0, -30, 0));
  w.seconds(2);
  EXPECT_FALSE(fig->seated()) << "the hard hit did not throw the rider";
  EXPECT_GT(glm::length(root.inverse_transform_point(torso->position()) - seat), 0.3f) << "still in its seat";
  EXPECT_LT(std::abs(glm::length(head->position() - torso->position()) - neck), 0.15f)
      << "the head stays on its hinge";
}
