// Rigid bodies: gravity, forces in each mode, torque, the angular velocity cap, kinematic bodies,
// teleports, explosions.
#include "fixture.h"

#include "platform/core/scene_object.h"

using namespace gy;
using namespace gy::test;

TEST(PhysicsBody, FallsUnderGravityAndRestsOnTheFloor) {
  PhysicsFixture f;
  f.floor();
  SceneObject* b = f.box({0, 5, 0});
  f.seconds(0.5f);
  // Free fall for 0.5 s: v = -g t.
  EXPECT_NEAR(f.body(b)->velocity().y, -9.81f * 0.5f, 0.1f);
  f.seconds(3);
  EXPECT_NEAR(b->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(glm::length(f.body(b)->velocity()), 0, 0.05f);
}

TEST(PhysicsBody, ForceModesChangeVelocityAsDocumented) {
  struct Row {
    const char* what;
    ForceMode mode;
    float expected_dv;  // for a push of 10 on a 2 kg body, over one 0.02 s step
  };
  const Row rows[] = {
      {"thrusters and hover fans push with a continuous force", ForceMode::Force, 10.0f / 2 * 0.02f},
      {"an acceleration ignores the mass", ForceMode::Acceleration, 10.0f * 0.02f},
      {"shells and knocked-off blocks get an impulse", ForceMode::Impulse, 10.0f / 2},
      {"a velocity change ignores the mass", ForceMode::VelocityChange, 10.0f},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* b = f.box({0, 0, 0}, Vec3(1), 2);
    f.body(b)->use_gravity = false;
    f.steps(1);
    f.body(b)->add_force({10, 0, 0}, r.mode);
    f.steps(1);
    EXPECT_NEAR(f.body(b)->velocity().x, r.expected_dv, 1e-3f) << r.what;
    // Forces last one step only.
    f.steps(1);
    EXPECT_NEAR(f.body(b)->velocity().x, r.expected_dv, 1e-3f) << r.what;
  }
}

TEST(PhysicsBody, ForceAtAPointAndRelativeTorqueTurnTheBody) {
  PhysicsFixture f;
  SceneObject* b = f.box({0, 0, 0}, Vec3(1), 1, angle_axis(90, {0, 1, 0}));
  RigidBody* rb = f.body(b);
  rb->use_gravity = false;
  f.steps(1);
  // Pushing +x at a point above the centre turns about -z (r x F = (0,1,0) x (1,0,0)).
  rb->add_force_at_position({1, 0, 0}, b->position() + Vec3(0, 1, 0), ForceMode::Impulse);
  f.steps(1);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-3f);
  EXPECT_LT(rb->angular_velocity().z, -0.5f);
  EXPECT_NEAR(rb->angular_velocity().x, 0, 1e-3f);

  // A relative torque is about the body's own axes: its z is about world +x here (turned 90
  // degrees about y, and a little about z by the push above).
  rb->set_angular_velocity({0, 0, 0});
  const Vec3 own_z = b->rotation() * Vec3(0, 0, 1);
  rb->add_relative_torque({0, 0, 1}, ForceMode::VelocityChange);
  f.steps(1);
  EXPECT_GT(own_z.x, 0.95f);
  EXPECT_LT(glm::length(rb->angular_velocity() - own_z), 2e-3f);
}

TEST(PhysicsBody, AngularVelocityIsCappedAtItsMaximum) {
  struct Row {
    const char* what;
    float cap;  // [rad/s]
  };
  const Row rows[] = {
      {"the default cap of every body", 7},
      {"a mechanism's moving part uses its ang_speed", 20},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* b = f.ball({0, 0, 0});
    RigidBody* rb = f.body(b);
    rb->use_gravity = false;
    rb->angular_drag = 0;
    rb->max_angular_velocity = r.cap;
    rb->set_angular_velocity({0, 50, 0});
    f.steps(2);
    EXPECT_NEAR(glm::length(rb->angular_velocity()), r.cap, 1e-3f) << r.what;
  }
}

TEST(PhysicsBody, KinematicBodyFollowsItsObjectAndPushesWithItsSpeed) {
  PhysicsFixture f;
  f.floor();
  SceneObject* paddle = f.box({-2, 0.5f, 0}, {0.2f, 1, 2});
  RigidBody* kin = f.body(paddle);
  kin->is_kinematic = true;
  SceneObject* b = f.box({0, 0.5f, 0});
  f.steps(5);
  EXPECT_NEAR(paddle->position().y, 0.5f, 1e-5f) << "a kinematic body ignores gravity";
  // Sweep the paddle at 3 units/s into the box.
  auto* t = paddle->add<Ticker>();
  t->tick = [&](float dt) { paddle->translate({3 * dt, 0, 0}); };
  f.seconds(1);
  EXPECT_NEAR(kin->velocity().x, 3, 0.05f) << "the sweep shows as the kinematic body's velocity";
  EXPECT_GT(b->position().x, 0.4f);
  EXPECT_GT(f.body(b)->velocity().x, 2.0f);
}

TEST(PhysicsBody, MovingTheObjectOfADynamicBodyTeleportsIt) {
  PhysicsFixture f;
  SceneObject* b = f.box({0, 10, 0});
  f.steps(10);
  const float vy = f.body(b)->velocity().y;
  b->set_position({5, 20, 0});
  f.steps(1);
  EXPECT_NEAR(b->position().x, 5, 1e-4f);
  EXPECT_NEAR(b->position().y, 20 + (vy - 9.81f * 0.02f) * 0.02f, 1e-3f) << "the body keeps its velocity";
}

TEST(PhysicsBody, ExplosionPushesBodiesInsideItsRadiusOnly) {
  // Bombs, castles and houses blow bodies away from a centre, weaker with distance.
  PhysicsFixture f;
  SceneObject* near = f.box({1, 0, 0});
  SceneObject* far = f.box({3, 0, 0});
  SceneObject* outside = f.box({6, 0, 0});
  for (SceneObject* o : {near, far, outside}) f.body(o)->use_gravity = false;
  f.steps(1);
  for (SceneObject* o : {near, far, outside}) f.body(o)->add_explosion_force(10, {0, 0, 0}, 5, 0, ForceMode::Impulse);
  f.steps(1);
  EXPECT_NEAR(f.body(near)->velocity().x, 10 * (1 - 1 / 5.0f), 1e-3f);
  EXPECT_NEAR(f.body(far)->velocity().x, 10 * (1 - 3 / 5.0f), 1e-3f);
  EXPECT_EQ(f.body(outside)->velocity(), Vec3(0));
  // The upwards modifier tilts the push up.
  f.body(near)->set_velocity(Vec3(0));
  f.body(near)->add_explosion_force(10, near->position() + Vec3(-1, 0, 0), 5, 1, ForceMode::Impulse);
  f.steps(1);
  EXPECT_GT(f.body(near)->velocity().y, 1.0f);
}

TEST(PhysicsBody, MassIsTheFieldNotTheVolumeAndPointVelocityIncludesSpin) {
  PhysicsFixture f;
  SceneObject* big = f.box({0, 0, 0}, Vec3(4), 2);
  RigidBody* rb = f.body(big);
  rb->use_gravity = false;
  f.steps(1);
  rb->add_force({4, 0, 0}, ForceMode::Impulse);
  rb->set_angular_velocity({0, 1, 0});
  f.steps(1);
  EXPECT_NEAR(rb->velocity().x, 2, 1e-3f);
  // Spinning about +y, a point at +z moves towards +x.
  const Vec3 v = rb->point_velocity(rb->world_center_of_mass() + Vec3(0, 0, 1));
  EXPECT_NEAR(v.x, rb->velocity().x + 1, 1e-2f);
}

TEST(PhysicsBody, SleepsWhenStillAndWakesOnAForce) {
  PhysicsFixture f;
  f.floor();
  SceneObject* b = f.box({0, 0.5f, 0});
  f.seconds(4);
  EXPECT_TRUE(f.body(b)->is_sleeping());
  f.body(b)->add_force({0, 500, 0});
  f.steps(1);
  EXPECT_FALSE(f.body(b)->is_sleeping());
  EXPECT_GT(f.body(b)->velocity().y, 0);
}

TEST(PhysicsBody, NumbersThatAreNotNumbersAreDropped) {
  PhysicsFixture f;
  f.floor();
  SceneObject* b = f.box({0, 0.5f, 0});
  SceneObject* other = f.box({3, 0.5f, 0});
  const float nan = std::nanf("");
  f.body(b)->add_force({nan, 0, 0});
  f.body(b)->add_force({kInfinity, 0, 0}, ForceMode::Impulse);
  f.body(b)->set_velocity({0, nan, 0});
  f.body(b)->add_explosion_force(nan, {0, 0, 0}, 5);
  f.steps(5);
  EXPECT_NEAR(b->position().y, 0.5f, 0.02f);
  other->set_position({nan, 0, 0});
  f.steps(5);
  EXPECT_TRUE(std::isfinite(f.body(other)->world_center_of_mass().x)) << "its body stays where it was";
  EXPECT_NEAR(b->position().y, 0.5f, 0.02f);
  EXPECT_TRUE(f.physics.raycast({0, 5, 0}, {0, -1, 0}, 10));
}
