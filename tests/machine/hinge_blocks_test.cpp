// The tipping hinge and the turret on the shipped templates: assembled, worked by the drive and
// steering controls, and dropped when what they stand on goes.
#include "car_fixture.h"
#include "machine/for_axis.h"
#include "machine/rul_vis.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"

using namespace gy;
using namespace gy::test;

namespace {

// Counts the "NewParent" messages its object receives.
struct assemble_counter : ComponentOf<assemble_counter> {
  GY_COMPONENT_NAME("assemble_counter")
  int count = 0;
  static void handlers(Handlers<assemble_counter>& h) { h.on(msg::Assemble, &assemble_counter::NewParent); }
  void NewParent() { ++count; }
};

}  // namespace

TEST(HingeBlocks, TheTippingHingeTurnsOneWayOnForwardAndBackOnReverse) {
  CarFixture f;
  SceneObject* tip = f.place("tipping_hinge", f.root, {0, 1, 0});
  ASSERT_NE(tip, nullptr);
  SceneObject* box = f.place("box", tip->find("owheel"), {0, 0.75f, 0});
  auto* counter = box->add<assemble_counter>();
  f.steps(5);
  f.play();
  auto* h = tip->get<rul_vis>();
  ASSERT_TRUE(h->game);
  EXPECT_EQ(counter->count, 1) << "the box on the drum is assembled once, from the hinge";
  EXPECT_EQ(tip->parent(), f.root);
  SceneObject* drum = h->owheel.get();
  EXPECT_EQ(drum->parent(), nullptr);
  EXPECT_EQ(h->hinge()->connected_body.get(), f.root);
  EXPECT_NEAR(drum->get<RigidBody>()->mass, 0.1f + 0.01f, 1e-4f) << "the box adds its share to the drum";
  EXPECT_EQ(tip->find("Cube"), nullptr) << "the base stays with the root body";
  f.root->broadcast(msg::Forward, true);
  EXPECT_EQ(h->motor.target, -45);
  f.steps(50);
  f.root->broadcast(msg::Forward, false);
  f.steps(25);
  const float tipped = h->hinge()->angle();
  EXPECT_NEAR(tipped, -45, 5) << "45 degrees a second for a second";
  EXPECT_EQ(h->motor.target, 0);
  f.root->broadcast(msg::Backward, true);
  f.steps(50);
  f.root->broadcast(msg::Backward, false);
  f.steps(25);
  EXPECT_NEAR(h->hinge()->angle(), 0, 5) << "reverse brings it back";
}

TEST(HingeBlocks, TheTurretTurnsWithTheDriveAndTiltsWithTheSteering) {
  CarFixture f;
  // On a box on the root's right (its local -x is the world's top), so that box can be taken away.
  SceneObject* side = f.place("box", f.root, {1, 0, 0});
  SceneObject* t = f.place("turret", side, {-1, 0, 0});
  ASSERT_NE(t, nullptr);
  SceneObject* drum_part = t->find("fx_body") ? t->find("fx_body")->find("fy_body") : nullptr;
  ASSERT_NE(drum_part, nullptr);
  SceneObject* box = f.place("box", drum_part, {0, 0.7f, 0});
  ASSERT_NE(box, nullptr);
  auto* counter = box->add<assemble_counter>();
  f.steps(5);
  f.play();
  auto* c = t->get<for_axis>();
  ASSERT_TRUE(c->game);
  EXPECT_EQ(counter->count, 1);
  SceneObject* disc = c->fx_body.get();
  SceneObject* drum = c->fy_body.get();
  ASSERT_TRUE(disc && drum);
  EXPECT_EQ(disc->parent(), nullptr);
  EXPECT_EQ(drum->parent(), nullptr);
  EXPECT_EQ(c->fx_hinge()->connected_body.get(), f.root);
  EXPECT_EQ(c->fy_hinge()->connected_body.get(), disc) << "the drum rides on the disc";
  EXPECT_EQ(box->top(), drum);

  f.root->broadcast(msg::Forward, true);
  f.root->broadcast(msg::Left, true);
  f.steps(50);
  f.root->broadcast(msg::Forward, false);
  f.root->broadcast(msg::Left, false);
  f.steps(25);
  EXPECT_NEAR(c->fx_hinge()->angle(), 50, 5) << "forward turns the disc";
  EXPECT_NEAR(c->fy_hinge()->angle(), -50, 5) << "left tilts the drum";
  // The box went round with the disc and tilted with the drum.
  const Vec3 up = box->up();
  EXPECT_NEAR(std::acos(glm::clamp(up.y, -1.0f, 1.0f)), glm::radians(50.0f), glm::radians(6.0f));

  // Losing the block it stands on drops the turret; both parts fall free.
  ObjRef block(t);
  EXPECT_EQ(c->real_parent.get(), side);
  f.scene.remove(side);
  f.steps(2);
  EXPECT_FALSE(block);
  EXPECT_EQ(disc->get<HingeJoint>(), nullptr);
  EXPECT_EQ(drum->get<HingeJoint>(), nullptr);
}
