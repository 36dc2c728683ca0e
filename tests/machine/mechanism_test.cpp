// The six-axis mechanisms and the spring on the shipped block templates: a lifting arm, a piston,
// a turntable and a sprung car, assembled and driven in fixed physics steps.
#include "car_fixture.h"
#include "machine/conf_joint_rull.h"
#include "machine/spring.h"
#include "machine/wheel.h"
#include "model/catalogue/obj_tupe.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/particle_system.h"
#include "machine/messages.h"

using namespace gy;
using namespace gy::test;

namespace {

SceneObject* moving(SceneObject* block) { return block->get<conf_joint_rull>()->owheel.get(); }

// The world angle [deg] by which a part has turned about `axis` from `start`.
float turned(SceneObject* part, Quat start, Vec3 axis) {
  const Quat d = part->rotation() * glm::inverse(start);
  const float a = glm::degrees(glm::angle(d));
  const Vec3 ax = glm::length(glm::axis(d)) > 0 ? glm::axis(d) : Vec3(1, 0, 0);
  return glm::dot(ax, axis) >= 0 ? a : -a;
}

}  // namespace

// A crane arm on a hinge on top of the machine (a box on the drum, one more in front of it): "up"
// lifts the front at the hinge's speed, the arm stays where it was left against gravity, stops
// at the limit, and "down" brings it back.
TEST(Mechanisms, AHingeArmTurnsToItsTargetAndHoldsAgainstGravity) {
  CarFixture f;
  SceneObject* hinge = f.place("hinge", f.root, {0, 1, 0});
  ASSERT_TRUE(hinge);
  SceneObject* drum = hinge->find("owheel");
  SceneObject* arm1 = f.place("box", drum, {0, 0.75f, 0});
  SceneObject* arm2 = f.place("box", arm1, {0, 0, 1});
  ASSERT_TRUE(arm1 && arm2);
  f.steps(60);
  auto* m = hinge->get<conf_joint_rull>();
  EXPECT_EQ(m->invert, "fwd");
  f.play();
  SceneObject* part = moving(hinge);
  ASSERT_TRUE(part && m->joint() && m->game);
  EXPECT_EQ(part->parent(), nullptr);
  EXPECT_EQ(hinge->parent(), f.root);
  EXPECT_EQ(arm2->top(), part) << "the arm rides on the drum";
  EXPECT_NEAR(part->get<RigidBody>()->mass, 1 + 1 + 2 * 0.01f, 1e-4f) << "its body, the mechanism's share, the arm's";
  EXPECT_FALSE(part->get<RigidBody>()->is_kinematic);
  f.steps(30);
  const Quat start = part->rotation();
  const float tip0 = arm2->position().y;

  f.root->broadcast(msg::Raise, true);
  f.steps(50);  // 1 s at 45 deg/s
  f.root->broadcast(msg::Raise, false);
  EXPECT_NEAR(m->angle, 45, 1);
  f.steps(100);
  EXPECT_NEAR(m->reached(), 45, 3) << "the drive holds the arm where it was left";
  const float world = turned(part, start, f.root->right());
  EXPECT_NEAR(std::abs(world), 45, 4);
  EXPECT_GT(arm2->position().y, tip0 + 0.4f) << "up lifts the side the hinge faces";

  f.root->broadcast(msg::Raise, true);
  f.steps(150);
  f.root->broadcast(msg::Raise, false);
  EXPECT_FLOAT_EQ(m->angle, 90) << "stops at the limit";
  f.steps(50);
  // Near a quarter turn the arm's box meets the hinge's base, which holds it a little short.
  EXPECT_GT(m->reached(), 80);
  EXPECT_LT(m->reached(), 90.5f);

  f.root->broadcast(msg::Lower, true);
  f.steps(100);
  f.root->broadcast(msg::Lower, false);
  f.steps(50);
  EXPECT_NEAR(m->angle, 0, 1);
  EXPECT_NEAR(m->reached(), 0, 3);
  // Steering and driving do not move a lifting arm.
  f.root->broadcast(msg::Left, true);
  f.root->broadcast(msg::Forward, true);
  f.steps(20);
  EXPECT_NEAR(m->angle, 0, 1e-4f);
}

// A piston on the front of the machine pushes a loose block along the ground as far as its
// travel, and pulls back without it.
TEST(Mechanisms, APistonPushesABlock) {
  CarFixture f;
  SceneObject* piston = f.place("piston", f.root, {0, 0, 1});
  ASSERT_TRUE(piston);
  f.steps(60);
  f.play();
  f.steps(50);  // the machine settles on the ground
  auto* m = piston->get<conf_joint_rull>();
  SceneObject* head = moving(piston);
  ASSERT_TRUE(head && m->joint());
  const Vec3 head0 = head->position();
  SceneObject* load = f.scene.create("load");
  load->set_position(head0 + Vec3(0, 0, 0.15f + 0.4f + 0.02f));
  load->add<BoxCollider>()->size = Vec3(0.8f);
  load->add<RigidBody>()->mass = 2;
  f.steps(10);
  const Vec3 load0 = load->position();

  f.root->broadcast(msg::Raise, true);
  f.steps(100);
  f.root->broadcast(msg::Raise, false);
  EXPECT_FLOAT_EQ(m->angle, 0.65f) << "the travel stops at its limit";
  f.steps(20);
  EXPECT_NEAR(m->reached(), 0.65f, 0.03f);
  const Vec3 out = head->position() - head0;
  EXPECT_NEAR(glm::dot(out, f.root->forward()), 0.65f, 0.05f) << "the head slides out along the block's up";
  EXPECT_GT(load->position().z - load0.z, 0.5f) << "the block was pushed";

  f.root->broadcast(msg::Lower, true);
  f.steps(100);
  EXPECT_FLOAT_EQ(m->angle, 0) << "never back into the barrel";
  EXPECT_NEAR(glm::length(head->position() - head0), 0, 0.05f);
}

// A car whose four wheels stand on springs on the sides of its boxes: it settles on the springs
// without bouncing, drives, and takes a bump on the ground without being thrown off it.
TEST(Mechanisms, ASprungCarSettlesAndTakesABump) {
  CarFixture f;
  f.front = f.place("box", f.root, {0, 0, 1});
  f.back = f.place("box", f.root, {0, 0, -1});
  std::vector<SceneObject*> springs, wheels;
  for (SceneObject* box : {f.front, f.back})
    for (Vec3 side : {Vec3(1, 0, 0), Vec3(-1, 0, 0)}) {
      SceneObject* s = f.place("spring", box, side);
      ASSERT_TRUE(s);
      springs.push_back(s);
      wheels.push_back(f.place("wheel", s->find("owheel"), {0, 0.575f, 0}));
      ASSERT_TRUE(wheels.back());
    }
  f.steps(60);
  f.play();
  for (size_t i = 0; i < springs.size(); ++i) {
    auto* sp = springs[i]->get<spring>();
    ASSERT_TRUE(sp->joint() && sp->body());
    EXPECT_EQ(wheels[i]->get<wheel>()->root_body.get(), sp->owheel.get()) << "the wheel hangs on the plate";
    EXPECT_EQ(springs[i]->top(), f.root) << "the spring block stays on the machine";
  }
  // Settling: a dip into the springs, then still.
  float lowest = 10;
  for (int i = 0; i < 100; ++i) {
    f.steps(1);
    lowest = std::min(lowest, f.root->position().y);
  }
  const float rest = f.root->position().y;
  EXPECT_LT(std::abs(f.root->get<RigidBody>()->velocity().y), 0.05f) << "settled in 2 s";
  for (SceneObject* s : springs) {
    // Past the free band of 0.02: the weight rests on the spring, which travels up and down.
    EXPECT_GT(std::abs(s->get<spring>()->travel()), 0.03f);
    EXPECT_LT(std::abs(s->get<spring>()->travel()), 0.2f);
    EXPECT_LT(std::abs(s->get<spring>()->owheel->up().y), 0.05f) << "it travels vertically: its axis is across the plate";
  }
  EXPECT_GT(lowest, rest - 0.1f) << "no deep bounce";

  // A bump across the way, a tenth of a unit high.
  SceneObject* bump = f.scene.create("bump");
  bump->set_position({0, 0.05f, f.root->position().z + 4});
  bump->add<BoxCollider>()->size = {8, 0.1f, 0.6f};
  f.root->broadcast(msg::Forward, true);
  float highest = rest, min_up = 1;
  for (int i = 0; i < 250; ++i) {
    f.steps(1);
    highest = std::max(highest, f.root->position().y);
    min_up = std::min(min_up, f.root->up().y);
  }
  f.root->broadcast(msg::Forward, false);
  EXPECT_GT(f.root->position().z, bump->position().z + 2) << "it crossed the bump";
  EXPECT_LT(highest, rest + 0.5f) << "not thrown up";
  EXPECT_GT(min_up, 0.85f) << "never near tipping";
  f.steps(100);
  EXPECT_LT(std::abs(f.root->get<RigidBody>()->velocity().y), 0.05f) << "settled again";
  EXPECT_NEAR(f.root->position().y, rest, 0.05f);
}

// A turntable on the drum of a hinge: its "NewParent" comes once, from the hinge, and it joins
// the hinge's moving part; the two moving parts do not collide with each other.
TEST(Mechanisms, AMechanismOnAMovingPartJoinsThatPart) {
  CarFixture f;
  SceneObject* hinge = f.place("hinge", f.root, {0, 1, 0});
  SceneObject* table = f.place("rotor", hinge->find("owheel"), {0, 0.75f, 0});
  ASSERT_TRUE(hinge && table);
  f.steps(60);
  f.play();
  auto* inner = table->get<conf_joint_rull>();
  SceneObject* drum = moving(hinge);
  ASSERT_TRUE(inner->joint());
  EXPECT_EQ(inner->joint()->connected_body.get(), drum);
  EXPECT_EQ(inner->real_parent.get(), drum);
  EXPECT_EQ(table->parent(), f.root) << "the block itself goes under the root";
  EXPECT_EQ(inner->joint()->object(), moving(table));
  EXPECT_NEAR(drum->get<RigidBody>()->mass, 2 + 0.01f, 1e-4f) << "its block's share goes to the drum's body";
  EXPECT_TRUE(f.physics.collision_ignored(drum->get<Collider>(), moving(table)->get<Collider>()));

  // Both work at once: the drum lifts while the table turns on it.
  f.root->broadcast(msg::Raise, true);
  f.root->broadcast(msg::Left, true);
  f.steps(25);
  f.root->broadcast(msg::Raise, false);
  f.root->broadcast(msg::Left, false);
  f.steps(40);
  EXPECT_NEAR(hinge->get<conf_joint_rull>()->reached(), 22.5f, 3);
  EXPECT_NEAR(inner->reached(), 30, 3);
}

namespace {

// A mechanism block made in the test, on the machine's right side (its up axis along +x): a box
// base, a moving part "owheel" (a unit cylinder with a sphere collider), a smoke emitter "parts"
// and a sound. `setup` configures the mechanism before it is created.
template <class F>
SceneObject* test_block(CarFixture& f, F setup) {
  SceneObject* b = f.scene.create("mech", f.root);
  b->set_local_position({1, 0, 0});
  b->set_local_rotation(euler(0, 0, 270));
  b->add<BoxCollider>()->size = {0.4f, 0.2f, 0.4f};
  b->add<AudioSource>();
  setup(*b->add<conf_joint_rull>());
  SceneObject* p = f.scene.create("owheel", b);
  p->set_local_position({0, 0.4f, 0});
  auto* mf = p->add<MeshFilter>();
  mf->primitive = "cylinder";
  mf->size = {1, 0.3f, 1};
  p->add<SphereCollider>()->radius = 0.5f;
  SceneObject* smoke = f.scene.create("parts", b);
  smoke->add<ParticleSystem>()->play_on_awake = false;
  f.scene.create_components(b);
  return b;
}

}  // namespace

// The target's rule, tick by tick: the facing's sign, both flags, return to centre, the clamps.
TEST(Mechanisms, TheTargetFollowsTheFlagsTheFacingAndTheClamps) {
  CarFixture f;
  const float dt = 0.02f;
  struct Case {
    const char* what;
    std::string facing;
    bool going, going_back, auto_centre, linear, limit;
    float start, ticks, want;
  } cases[] = {
      {"facing right, left held 1 s", "right", true, false, false, false, false, 0, 50, -50},
      {"facing left, left held 1 s", "left", true, false, false, false, false, 0, 50, 50},
      {"both held: the rates cancel", "left", true, true, false, false, false, 10, 50, 10},
      {"return to centre, first tick", "left", false, false, true, false, false, 30, 1, 29.4f},
      {"no return while held", "up", true, false, true, false, false, 0, 1, 1},
      {"piston travel held to its limit", "fwd", true, false, false, true, false, 0, 500, 3.9f},
      {"piston, the other sense", "back", true, false, false, true, false, 0, 500, -3.9f},
      {"hinge limit, low bound", "down", true, false, false, false, true, 0, 500, -20},
  };
  for (const Case& c : cases) {
    SceneObject* b = test_block(f, [&](conf_joint_rull& m) {
      m.is_linear = c.linear;
      m.use_limit = c.limit;
      m.min_limit_limit = -20;
      m.max_limit_limit = 40;
    });
    auto* m = b->get<conf_joint_rull>();
    m->invert = c.facing;
    m->going = c.going;
    m->going_back = c.going_back;
    m->auto_rull = c.auto_centre;
    m->angle = c.start;
    for (int i = 0; i < c.ticks; ++i) m->move_target(dt);
    EXPECT_NEAR(m->angle, c.want, 1e-3f) << c.what;
    f.scene.remove(b);
  }
}

// The controls set the flags by mode; a control button takes over; "custom_go" 1 then -1 leaves
// both set.
TEST(Mechanisms, ControlsSetTheFlagsOfTheirMode) {
  CarFixture f;
  SceneObject* b = test_block(f, [](conf_joint_rull& m) { m.is_wheel = true; });
  auto* m = b->get<conf_joint_rull>();
  m->go(true);
  m->turnleft(true);
  m->fun_up(true);
  EXPECT_TRUE(m->going);
  EXPECT_FALSE(m->going_back);
  m->go(false);
  EXPECT_FALSE(m->going);
  EXPECT_TRUE(m->delay) << "a release starts a pause";
  m->turnleft(true);
  EXPECT_FALSE(m->going) << "a wheel does not steer";
  m->custom(true);
  m->go(true);
  EXPECT_FALSE(m->going) << "bound to a button, the controls leave it alone";
  m->custom_go(1);
  m->custom_go(-1);
  EXPECT_TRUE(m->going && m->going_back);
  m->custom_go(0);
  EXPECT_FALSE(m->going || m->going_back);
  m->custom_go(5);
  EXPECT_FALSE(m->going || m->going_back);
}

// Each mode's joint, as assembled.
TEST(Mechanisms, EachModeConfiguresItsJoint) {
  struct Case {
    const char* mode;
    bool spring, linear, limit;
  } cases[] = {{"spring", true, false, false}, {"piston", false, true, false}, {"hinge", false, false, true},
               {"free hinge", false, false, false}};
  for (const Case& c : cases) {
    CarFixture f;
    SceneObject* b = test_block(f, [&](conf_joint_rull& m) {
      m.is_spring = c.spring;
      m.is_linear = c.linear;
      m.use_limit = c.limit;
      m.axies = {0, 1, 0};
      m.min_limit_limit = -30;
      m.max_limit_limit = 60;
    });
    f.play();
    auto* m = b->get<conf_joint_rull>();
    ConfigurableJoint* j = m->joint();
    ASSERT_TRUE(j) << c.mode;
    EXPECT_EQ(j->connected_body.get(), f.root) << c.mode;
    EXPECT_TRUE(j->enable_collision) << c.mode;
    EXPECT_EQ(j->axis, Vec3(0, 1, 0)) << c.mode;
    using M = JointMotion;
    if (c.spring) {
      EXPECT_EQ(j->anchor, Vec3(0, 1, 0));
      EXPECT_EQ(j->secondary_axis, Vec3(1, 0, 0));
      EXPECT_EQ(j->z_motion, M::Limited);
      EXPECT_EQ(j->x_motion, M::Locked);
      EXPECT_EQ(j->angular_x_motion, M::Locked);
      EXPECT_EQ(j->linear_limit_spring.spring, 2000);
      EXPECT_EQ(j->linear_limit.limit, 0.01f);
      EXPECT_EQ(j->linear_limit.bounciness, 1);
    } else if (c.linear) {
      EXPECT_EQ(j->x_motion, M::Free);
      EXPECT_EQ(j->angular_x_motion, M::Locked);
      EXPECT_EQ(j->linear_limit.limit, 3.9f);
      EXPECT_TRUE(std::isinf(j->x_drive.position_spring));
    } else {
      EXPECT_EQ(j->x_motion, M::Locked);
      EXPECT_EQ(j->angular_x_motion, c.limit ? M::Limited : M::Free) << c.mode;
      EXPECT_EQ(j->low_angular_x_limit.limit, -30);
      EXPECT_EQ(j->high_angular_x_limit.limit, 60);
      EXPECT_TRUE(std::isinf(j->angular_x_drive.position_spring));
    }
    EXPECT_FALSE(m->body()->is_kinematic) << c.mode << ": woken by \"AwakeBody\"";
    EXPECT_NEAR(m->body()->mass, 2, 1e-4f);
  }
}

// A wheel-mode mechanism spinning in place slips: smoke and sound start over ground of its layer
// and stop when it is released; a torque-mode mechanism is pushed about its own z axis.
TEST(Mechanisms, AWheelSpinningInPlaceSmokesAndATorqueModePartIsPushed) {
  CarFixture f;
  f.scene.find("ground")->layer = 10;
  SceneObject* w = test_block(f, [](conf_joint_rull& m) {
    m.is_wheel = true;
    m.axies = {0, 1, 0};
    m.speed = 400;
    m.ang_speed = 20;
  });
  auto* m = w->get<conf_joint_rull>();
  f.steps(60);
  // The machine held still in the air above the ground, the wheel spun.
  assemble_machine(*f.root, nullptr);
  f.steps(1);
  EXPECT_NEAR(m->radius, 0.5f, 1e-3f);
  m->go(true);
  f.steps(30);
  EXPECT_GT(m->slip_force, 5);
  // (The sound's voice needs the audio system, which this scene has not; its volume shows.)
  EXPECT_TRUE(w->find("parts")->get<ParticleSystem>()->is_playing());
  EXPECT_FLOAT_EQ(w->get<AudioSource>()->volume, 1);
  m->go(false);
  f.steps(100);
  EXPECT_FALSE(w->find("parts")->get<ParticleSystem>()->is_playing()) << "it stopped spinning";

  SceneObject* t = test_block(f, [](conf_joint_rull& m) {
    m.torque = true;
    m.axies = {0, 0, 1};
    m.pos_spring = 0;
    m.pos_damp = 0;
    m.speed = 5;
  });
  t->set_local_position({0, 1, 0});
  f.steps(60);
  auto* tm = t->get<conf_joint_rull>();
  tm->NewParent();
  tm->AwakeBody();
  f.steps(1);
  tm->invert = "left";
  tm->going = true;
  f.steps(20);
  const Vec3 spin = glm::inverse(tm->owheel->rotation()) * tm->body()->angular_velocity();
  EXPECT_LT(spin.z, -0.5f) << "pushed about its own z, the sign of -temp_speed";
  EXPECT_EQ(tm->joint()->target_rotation, identity_quat()) << "no target in torque mode";
}

// "SendDelay" (pause 2 s, work 3 s): a held control moves the target for 3 s, then it stands for
// 2 s, then moves again.
TEST(Mechanisms, TheWorkPauseCycleAlternates) {
  CarFixture f;
  SceneObject* hinge = f.place("hinge", f.root, {0, 1, 0});
  f.steps(60);
  f.play();
  auto* m = hinge->get<conf_joint_rull>();
  m->speed = 10;
  m->SendDelay({2, 3});
  f.root->broadcast(msg::Raise, true);
  f.steps(155);  // the phases count from the start of play
  EXPECT_NEAR(m->angle, 30, 0.5f);
  EXPECT_FALSE(m->can_do);
  f.steps(90);
  EXPECT_NEAR(m->angle, 30, 0.5f) << "paused";
  f.steps(60);
  EXPECT_NEAR(m->angle, 41, 1) << "working again";
}

// Losing the block it stood on drops the mechanism; its moving part falls free.
TEST(Mechanisms, AMechanismWithoutItsSupportIsDropped) {
  CarFixture f;
  SceneObject* box = f.place("box", f.root, {0, 1, 0});
  SceneObject* hinge = f.place("hinge", box, {0, 1, 0});
  f.steps(60);
  f.play();
  ObjRef part = moving(hinge);
  ObjRef block = hinge;
  EXPECT_EQ(box->get<obj_tupe>()->objects_wheels.size(), 1u) << "\"HaveWheel\" reached the box";
  f.scene.remove(box);
  f.steps(2);
  EXPECT_FALSE(block) << "the block went";
  ASSERT_TRUE(part);
  EXPECT_EQ(part->get<ConfigurableJoint>(), nullptr);
  EXPECT_NE(part->get<RigidBody>(), nullptr) << "the part falls free";
}

// The block a mechanism stands on breaking loose (it assembles itself again): the mechanism is
// dropped at once, its part left as a free body.
TEST(Mechanisms, AMechanismIsDroppedWhenItsBlockBreaksLoose) {
  CarFixture f;
  SceneObject* box = f.place("box", f.root, {0, 1, 0});
  SceneObject* hinge = f.place("hinge", box, {0, 1, 0});
  f.steps(60);
  f.play();
  ObjRef part = moving(hinge);
  ObjRef block = hinge;
  box->get<obj_tupe>()->NewParent();
  f.steps(1);
  EXPECT_FALSE(block);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->get<ConfigurableJoint>(), nullptr);
}
