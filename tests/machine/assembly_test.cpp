// The switch into play on the machine's side: the tree of blocks becomes bodies and joints.
#include "car_fixture.h"
#include "machine/conf_joint_rull.h"
#include "machine/rull.h"
#include "machine/wheel.h"
#include "platform/physics/fixed_joint.h"
#include "machine/messages.h"
#include "model/catalogue/messages.h"

using namespace gy;
using namespace gy::test;

namespace {

// A mechanism of the kind the six-axis blocks are: on "NewParent" its moving part leaves the tree
// with a body and a collider of its own.
struct test_mechanism : ComponentOf<test_mechanism>, Mechanism {
  GY_COMPONENT_NAME("test_mechanism")
  ObjRef part;
  bool wheel_kind = false;
  static void handlers(Handlers<test_mechanism>& h) { h.on(msg::Assemble, &test_mechanism::NewParent); }
  void NewParent() {
    SceneObject* p = obj().find("owheel");
    p->set_parent(nullptr, true);
    p->add<RigidBody>();
    part = p;
  }
  SceneObject* moving_part() const override { return part.get(); }
  bool is_wheel_mechanism() const override { return wheel_kind; }
};

SceneObject* mechanism_block(Scene& s, SceneObject* parent, Vec3 pos, bool wheel_kind) {
  SceneObject* b = s.create("mech", parent);
  b->set_local_position(pos);
  b->add<test_mechanism>()->wheel_kind = wheel_kind;
  SceneObject* p = s.create("owheel", b);
  p->set_local_position({0, 0.6f, 0});
  p->add<BoxCollider>()->size = Vec3(0.5f);
  s.create_components(b);
  return b;
}

size_t joints_below(SceneObject& o) {
  size_t n = o.name == "joint" && !o.removal_pending() ? 1 : 0;
  for (auto& c : o.children()) n += joints_below(*c);
  return n;
}

}  // namespace

TEST(Assembly, TheCarBecomesBodiesJoinedByHinges) {
  CarFixture f;
  f.car();
  f.play();
  RigidBody* root_body = f.root->get<RigidBody>();
  // Six blocks, each adding its share to the body it stands on.
  EXPECT_NEAR(root_body->mass, 10 + 6 * 0.01f, 1e-4f);
  EXPECT_EQ(joints_below(*f.root), 0u) << "the anchors of the main tree are gone";

  // Rear wheels: the tyre is a body of its own, hinged to the root body, colliding with it.
  for (SceneObject* w : {f.drive_r, f.drive_l}) {
    auto* c = w->get<wheel>();
    ASSERT_TRUE(c->game);
    EXPECT_EQ(w->parent(), f.root);
    EXPECT_EQ(c->real_parent.get(), f.back);
    SceneObject* tyre = c->owheel.get();
    ASSERT_NE(tyre, nullptr);
    EXPECT_EQ(tyre->parent(), nullptr);
    EXPECT_FALSE(tyre->get<RigidBody>()->is_kinematic);
    auto* h = tyre->get<HingeJoint>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->connected_body.get(), f.root);
    EXPECT_TRUE(h->enable_collision);
  }
  // The two rear wheels face opposite ways, so their axles do too.
  EXPECT_NE(f.drive_r->get<wheel>()->direct, f.drive_l->get<wheel>()->direct);

  // Steering wheels: a knuckle hinged to the root body about the machine's vertical, and the
  // tyre hinged to the knuckle; the axle block reaches the root object's tree, once.
  for (SceneObject* s : {f.steer_r, f.steer_l}) {
    auto* r = s->get<rull>();
    ASSERT_TRUE(r->game);
    EXPECT_EQ(s->parent(), f.root);
    SceneObject* knuckle = r->owheel.get();
    ASSERT_NE(knuckle, nullptr);
    EXPECT_EQ(knuckle->parent(), nullptr);
    EXPECT_EQ(r->hinge()->connected_body.get(), f.root);
    const Vec3 axis = knuckle->transform_direction(r->hinge()->axis);
    EXPECT_NEAR(axis.y, -1, 1e-4f);
    wheel* axle = nullptr;
    for (auto& c : f.root->children())
      if (auto* w = c->get<wheel>(); w && w->real_parent.get() == knuckle) axle = w;
    ASSERT_NE(axle, nullptr) << "the axle moved under the root object";
    EXPECT_EQ(axle->owheel->get<HingeJoint>()->connected_body.get(), knuckle);
  }
}

TEST(Assembly, MechanismsStopCollidingWithEachOtherAndJoinRigidMechanismsTheirAnchorsTouch) {
  CarFixture f;
  SceneObject* a = mechanism_block(f.scene, f.root, {0, 1, 0}, false);
  SceneObject* b = mechanism_block(f.scene, f.root, {2, 1, 0}, false);
  // Two loose parts carrying mechanisms, one rigid and one a wheel, each touched by an anchor on
  // a's moving part.
  SceneObject* touched[2];
  for (int i = 0; i < 2; ++i) {
    SceneObject* o = f.scene.create("part");
    o->set_position({-3.0f - 3.0f * i, 3, 0});
    o->add<RigidBody>()->is_kinematic = true;
    o->add<BoxCollider>();
    o->add<test_mechanism>()->wheel_kind = i == 1;
    SceneObject* tip = f.scene.create("joint", a->find("owheel"));
    tip->set_position(o->position() + Vec3(0.4f, 0, 0));
    touched[i] = o;
  }
  f.steps(1);
  f.play();
  SceneObject* pa = a->get<test_mechanism>()->moving_part();
  SceneObject* pb = b->get<test_mechanism>()->moving_part();
  auto* ca = pa->get<BoxCollider>();
  auto* cb = pb->get<BoxCollider>();
  EXPECT_TRUE(f.physics.collision_ignored(ca, cb));
  EXPECT_TRUE(f.physics.collision_ignored(cb, ca));
  EXPECT_FALSE(f.physics.collision_ignored(ca, f.root->get<BoxCollider>())) << "the root body still collides";
  std::vector<SceneObject*> joined;
  for (auto& c : pa->components())
    if (auto* j = dynamic_cast<FixedJoint*>(c.get())) joined.push_back(j->connected_body.get());
  EXPECT_EQ(joined, std::vector<SceneObject*>{touched[0]}) << "only the rigid mechanism's part is joined";
  EXPECT_EQ(joints_below(*pa), 2u) << "anchors on moving parts stay";
}

TEST(Assembly, ASteeringWheelWhoseBlockIsLostFallsFree) {
  CarFixture f;
  f.car();
  f.play();
  ObjRef steer(f.steer_r);
  ObjRef knuckle(f.steer_r->get<rull>()->owheel);
  f.scene.remove(f.front);
  f.steps(2);
  EXPECT_FALSE(steer) << "the steering block goes with the block it stood on";
  ASSERT_TRUE(knuckle) << "its moving part stays as debris";
  EXPECT_EQ(knuckle->get<HingeJoint>(), nullptr);
  EXPECT_NE(knuckle->get<RigidBody>(), nullptr);
}

// Two hinges side by side whose arms carry boxes that touch: the first arm's box has an anchor
// in the second arm's box, so the two arms are fixed together once and lift as one.
TEST(Assembly, ArmsBridgedByBlocksAreFixedTogetherOnce) {
  CarFixture f;
  SceneObject* side = f.place("box", f.root, {1, 0, 0});
  // The side box stands turned on its anchor: its anchor on the world's top is its local -x.
  SceneObject* hinges[] = {f.place("hinge", f.root, {0, 1, 0}), f.place("hinge", side, {-1, 0, 0})};
  for (SceneObject* h : hinges) ASSERT_NE(f.place("box", h->find("owheel"), {0, 0.75f, 0}), nullptr);
  f.steps(60);
  f.play();
  SceneObject* arms[2];
  for (int i = 0; i < 2; ++i) arms[i] = hinges[i]->get<conf_joint_rull>()->moving_part();
  auto fixed = [](SceneObject* o) {
    std::vector<SceneObject*> to;
    for (auto& c : o->components())
      if (auto* j = dynamic_cast<FixedJoint*>(c.get())) to.push_back(j->connected_body.get());
    return to;
  };
  // The mechanism met first in the tree (the one on the side box) makes the joint; the other one
  // finds it and does not make a second.
  EXPECT_EQ(fixed(arms[1]), std::vector<SceneObject*>{arms[0]});
  EXPECT_TRUE(fixed(arms[0]).empty()) << "not a second time the other way";
  EXPECT_TRUE(fixed(f.root).empty()) << "the root body's blocks are not fixed to the arms";
  f.root->broadcast(msg::Raise, true);
  f.steps(50);
  f.root->broadcast(msg::Raise, false);
  f.steps(30);
  for (SceneObject* h : hinges) EXPECT_NEAR(h->get<conf_joint_rull>()->reached(), 45, 5) << "both arms lift together";
  EXPECT_LT(glm::distance(arms[0]->rotation() * Vec3(0, 1, 0), arms[1]->rotation() * Vec3(0, 1, 0)), 0.05f);
}
