// The weapons against the world's own creatures: a goblin in the flame catches fire and runs, one
// the lightning reaches dies, and a chicken the car's spike runs into is cut down.
#include <gtest/gtest.h>

#include "machine/messages.h"
#include "world/ai.h"
#include "world/chiken.h"
#include "weapons_fixture.h"

using namespace gy;
using namespace gy::weapons_test;

namespace {

SceneObject* creature(World& w, const std::string& name, Vec3 at) {
  SceneObject* t = w.scene().template_named(name);
  EXPECT_NE(t, nullptr) << name;
  return t ? w.scene().spawn(*t, Vec3(at.x, w.ground(at.x, at.z), at.z), identity_quat()) : nullptr;
}

}  // namespace

// The shipped goblin in front of a flamethrower burns and runs within the heat-up and a little;
// one within a lightning gun's range is dead at its first zap.
TEST(LivingTargets, AGoblinCatchesFireInTheFlameAndDiesOfTheArc) {
  World w("goblins");
  const Vec3 spot(30, 0, -40);
  SceneObject* burning = creature(w, "goblin", spot);
  SceneObject* zapped = creature(w, "goblin", spot + Vec3(20, 0, 0));
  ASSERT_TRUE(burning && zapped);
  w.frames(2);
  // A flamethrower at a goblin's chest height, 3 units off, looking at it; a lightning gun 8 off.
  const Vec3 chest = burning->position() + Vec3(0, 1, 0);
  w.block("flamethrower", chest - Vec3(0, 0, 3));
  w.block("tesla", zapped->position() + Vec3(0, 0.5f, -8));
  auto* goblin = burning->get<ai>();
  ASSERT_NE(goblin, nullptr);
  ObjRef zapped_ref(zapped);
  w.seconds(1.5);
  EXPECT_EQ(goblin->state, "runing") << "the flame did not set the goblin alight";
  EXPECT_TRUE(!zapped_ref || zapped_ref->get<ai>()->state == "dead") << "the arc did not kill the goblin";
}

// The starting car with a spike on its nose drives into a chicken: only a blade sends the cut, so
// the chicken's death is the spike's.
TEST(LivingTargets, TheStartingCarsSpikeCutsDownAChickenItRunsInto) {
  World w("chicken");
  SceneObject& root = w.g.root();
  SceneObject* front = nullptr;
  for (auto& c : root.children())
    if (c->name == "box" && glm::dot(c->position() - root.position(), root.forward()) > 0.5f) front = c.get();
  ASSERT_NE(front, nullptr);
  SceneObject* anchor = nullptr;
  for (auto& c : front->children())
    if (c->name == part::Anchor && glm::dot(c->position() - front->position(), root.forward()) > 0.9f) anchor = c.get();
  ASSERT_NE(anchor, nullptr);
  ASSERT_NE(w.g.editor().place_block(*w.catalogue("spike"), anchor, anchor->rotation()), nullptr);
  ASSERT_TRUE(w.g.press_play()) << w.g.error();
  w.seconds(1);
  const Vec3 ahead = root.position() + root.forward() * 4.0f;
  SceneObject* hen = creature(w, "chicken", ahead);
  ASSERT_NE(hen, nullptr);
  auto* c = hen->get<chiken>();
  root.broadcast(msg::Forward, true);
  for (int i = 0; i < 4 * 60 && !c->dying(); ++i) w.frames(1);
  EXPECT_TRUE(c->dying()) << "the spike did not cut the chicken";
}
