// Joints, each measured the way the machine's blocks use them: hinge motors and free wheels,
// six-axis drives, limits, pistons and springs, fixed joints, breaking.
#include "fixture.h"

#include "platform/core/scene_object.h"

using namespace gy;
using namespace gy::test;

namespace {

// An arm 2 long lying along +x from a pivot at (0, 5, 0): its centre of mass is 1 from the pivot.
SceneObject* arm(PhysicsFixture& f, float mass = 1) {
  SceneObject* o = f.box({1, 5, 0}, {2, 0.2f, 0.2f}, mass);
  f.body(o)->angular_drag = 0;
  return o;
}

// The arm's turn about world z [deg], positive counter-clockwise seen from +z.
float arm_angle(SceneObject* o) {
  const Vec3 r = o->rotation() * Vec3(1, 0, 0);
  return std::atan2(r.y, r.x) * kRad2Deg;
}

HingeJoint* hinge_at_pivot(SceneObject* o) {
  auto* h = o->add<HingeJoint>();
  h->anchor = {-1, 0, 0};
  h->axis = {0, 0, 1};
  return h;
}

// A six-axis joint at the arm's pivot turning about z, the way a hinge-mode mechanism is set up.
ConfigurableJoint* six_axis_at_pivot(SceneObject* o) {
  auto* j = o->add<ConfigurableJoint>();
  j->anchor = {-1, 0, 0};
  j->axis = {0, 0, 1};
  j->secondary_axis = {0, 1, 0};
  j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
  j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  j->angular_x_motion = JointMotion::Free;
  return j;
}

}  // namespace

TEST(PhysicsJoint, HingeMotorReachesItsTargetSpeed) {
  struct Row {
    const char* what;
    float target;  // [deg/s]
    float force;
  };
  const Row rows[] = {
      {"a drive wheel at the default rull force", 90, 20000},
      {"driven the other way", -90, 20000},
      {"a modest motor still gets there", 90, 5},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* wheel = f.scene.create("owheel");
    wheel->set_position({0, 2, 0});
    auto* c = wheel->add<CapsuleCollider>();
    c->direction = 2;
    wheel->add<RigidBody>()->angular_drag = 0;
    auto* h = wheel->add<HingeJoint>();
    h->axis = {0, 0, 1};
    h->use_motor = true;
    h->motor = {r.target, r.force};
    f.seconds(0.5f);
    EXPECT_NEAR(h->velocity(), r.target, 2) << r.what;
    // Positive targets turn the body by the right-hand rule about its axis.
    EXPECT_NEAR(f.body(wheel)->angular_velocity().z, r.target * kDeg2Rad, 0.04f) << r.what;
    EXPECT_NEAR(wheel->position().y, 2, 0.01f) << "the hinge holds it up";
  }
}

TEST(PhysicsJoint, HingeWithoutMotorForceRollsFreelyDownASlope) {
  struct Row {
    const char* what;
    bool use_motor;
    float force;
    bool rolls;
  };
  const Row rows[] = {
      {"an undriven wheel (force 0) rolls", true, 0, true},
      {"no motor at all rolls", false, 0, true},
      {"a held motor (target 0) brakes", true, 1000, false},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    const Quat tilt = angle_axis(-15, {0, 0, 1});  // falls towards +x
    f.wall({0, 0, 0}, {60, 1, 6}, tilt);
    SceneObject* cart = f.box(tilt * Vec3(-10, 1.5f, 0), {2, 0.3f, 1}, 2, tilt);
    for (float x : {-0.8f, 0.8f}) {
      SceneObject* wheel = f.ball(cart->transform_point({x, -0.5f, 0}), 0.4f, 1);
      auto* h = wheel->add<HingeJoint>();
      h->connected_body = cart;
      h->axis = {0, 0, 1};
      h->use_motor = r.use_motor;
      h->motor = {0, r.force};
    }
    const Vec3 start = cart->position();
    f.seconds(2);
    const float travelled = glm::length(cart->position() - start);
    if (r.rolls) {
      EXPECT_GT(travelled, 3.0f) << r.what;  // rolling freely down 15 degrees: about 4 in 2 s
    } else {
      EXPECT_LT(travelled, 0.2f) << r.what;
    }
  }
}

TEST(PhysicsJoint, SixAxisDriveHoldsItsTargetAngleAgainstGravity) {
  struct Row {
    const char* what;
    JointDrive drive;
    float tolerance;  // [deg]
  };
  const Row rows[] = {
      {"a servo mechanism with the default infinite drive", {kInfinity, kInfinity, kInfinity}, 1},
      {"a rigid drive with a finite force", {kInfinity, kInfinity, 200}, 1},
      {"a stiff spring drive sags a little", {5000, 100, kInfinity}, 2},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* a = arm(f);
    auto* j = six_axis_at_pivot(a);
    j->angular_x_drive = r.drive;
    j->target_rotation = angle_axis(30, {1, 0, 0});
    f.seconds(2);
    EXPECT_NEAR(j->current_angles().x, 30, r.tolerance) << r.what;
    // Joint space is the connected side seen from this body: the arm itself turns by -30.
    EXPECT_NEAR(arm_angle(a), -30, r.tolerance) << r.what;
    EXPECT_NEAR(glm::length(f.body(a)->angular_velocity()), 0, 0.02f) << r.what;
  }
}

TEST(PhysicsJoint, SixAxisWheelFollowsATargetThatKeepsTurning) {
  // A wheel-mode mechanism adds speed x dt to its target angle every frame, without bound.
  PhysicsFixture f;
  SceneObject* wheel = f.scene.create("owheel");
  wheel->set_position({0, 3, 0});
  wheel->add<SphereCollider>();
  auto* rb = wheel->add<RigidBody>();
  rb->angular_drag = 0;
  auto* j = wheel->add<ConfigurableJoint>();
  j->axis = {1, 0, 0};
  j->secondary_axis = {1, 0, 0};
  j->x_motion = j->y_motion = j->z_motion = JointMotion::Locked;
  j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  j->angular_x_drive = {kInfinity, kInfinity, kInfinity};
  float angle = 0;
  auto* t = wheel->add<Ticker>();
  t->tick = [&](float dt) {
    angle += 120 * dt;
    j->target_rotation = angle_axis(angle, {1, 0, 0});
  };
  f.seconds(0.5f);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 200; ++i) {  // 4 s: well past several half turns
    f.steps(1);
    lo = std::min(lo, rb->angular_velocity().x);
    hi = std::max(hi, rb->angular_velocity().x);
  }
  EXPECT_NEAR(lo, -120 * kDeg2Rad, 0.1f);
  EXPECT_NEAR(hi, -120 * kDeg2Rad, 0.1f);
}

TEST(PhysicsJoint, LimitsHoldAtTheirBounds) {
  struct Row {
    const char* what;
    std::function<void(SceneObject*)> setup;
    std::function<float(SceneObject*)> measure;
    float expected;
  };
  const Row rows[] = {
      {"a hinge limited to -20..45 falls onto -20",
       [](SceneObject* o) {
         auto* h = hinge_at_pivot(o);
         h->use_limits = true;
         h->limits = {-20, 45};
       },
       [](SceneObject* o) { return o->get<HingeJoint>()->angle(); }, -20},
      {"the arm itself hangs at -20 then",
       [](SceneObject* o) {
         auto* h = hinge_at_pivot(o);
         h->use_limits = true;
         h->limits = {-20, 45};
       },
       [](SceneObject* o) { return arm_angle(o); }, -20},
      {"a six-axis angular limit (joint space -20..45) stops the fall at 45",
       [](SceneObject* o) {
         auto* j = six_axis_at_pivot(o);
         j->angular_x_motion = JointMotion::Limited;
         j->low_angular_x_limit.limit = -20;
         j->high_angular_x_limit.limit = 45;
       },
       [](SceneObject* o) { return o->get<ConfigurableJoint>()->current_angles().x; }, 45},
      {"a linear limit of 0.5 along the vertical axis holds a hanging body",
       [](SceneObject* o) {
         auto* j = o->add<ConfigurableJoint>();
         j->axis = {0, 1, 0};
         j->secondary_axis = {1, 0, 0};
         j->x_motion = JointMotion::Limited;
         j->linear_limit.limit = 0.5f;
         j->y_motion = j->z_motion = JointMotion::Locked;
         j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
       },
       [](SceneObject* o) { return o->position().y; }, 5 - 0.5f},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* a = arm(f);
    r.setup(a);
    f.seconds(3);
    EXPECT_NEAR(r.measure(a), r.expected, 1.0f) << r.what;
  }
}

TEST(PhysicsJoint, PistonReachesItsTravel) {
  struct Row {
    const char* what;
    JointMotion motion;
    float target;
    float travel;  // expected joint-space position
  };
  const Row rows[] = {
      {"a free piston axis follows its target", JointMotion::Free, 0.8f, 0.8f},
      {"a limited axis stops at its travel limit", JointMotion::Limited, 3, 1},
      {"and the other way", JointMotion::Limited, -3, -1},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* base = f.box({0, 1, 0}, Vec3(1), 5);
    f.body(base)->is_kinematic = true;
    SceneObject* rod = f.box({0, 1, 0}, {0.4f, 0.4f, 2}, 1);
    auto* j = rod->add<ConfigurableJoint>();
    j->connected_body = base;
    j->axis = {0, 0, 1};
    j->secondary_axis = {0, 0, 1};  // as a piston-mode mechanism sets it: any perpendicular will do
    j->x_motion = r.motion;
    j->linear_limit.limit = 1;
    j->y_motion = j->z_motion = JointMotion::Locked;
    j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
    j->x_drive = {kInfinity, kInfinity, kInfinity};
    j->target_position = {r.target, 0, 0};
    f.seconds(1);
    EXPECT_NEAR(j->current_position().x, r.travel, 0.02f) << r.what;
    // The rod (this body) moves the other way along its axis: joint space is the base seen from it.
    EXPECT_NEAR(rod->position().z, -r.travel, 0.02f) << r.what;
    EXPECT_NEAR(rod->position().y, 1, 0.02f) << r.what;
  }
}

TEST(PhysicsJoint, LimitSpringCarriesAHangingBodyLikeASuspension) {
  // A spring-mode mechanism: travel 0.01 along its third axis, softened by spring 2000, damper 20.
  PhysicsFixture f;
  SceneObject* wheel = f.box({0, 5, 0}, Vec3(0.5f), 1);
  auto* j = wheel->add<ConfigurableJoint>();
  j->axis = {1, 0, 0};
  j->secondary_axis = {0, 0, 1};  // third axis: x cross z = -y
  j->x_motion = j->y_motion = JointMotion::Locked;
  j->z_motion = JointMotion::Limited;
  j->angular_x_motion = j->angular_y_motion = j->angular_z_motion = JointMotion::Locked;
  j->linear_limit = {0.01f, 1, 0};
  j->linear_limit_spring = {2000, 20};
  f.seconds(3);
  // Rest where the spring beyond the 0.01 travel carries the weight: 0.01 + m g / k.
  const float sag = 0.01f + 9.81f / 2000;
  EXPECT_NEAR(wheel->position().y, 5 - sag, 0.002f);
  EXPECT_NEAR(j->current_position().z, -sag, 0.002f);
  // A knock makes it bounce on the spring and settle again.
  f.body(wheel)->add_force({0, -5, 0}, ForceMode::Impulse);
  float lowest = 5;
  for (int i = 0; i < 10; ++i) {
    f.steps(1);
    lowest = std::min(lowest, wheel->position().y);
  }
  EXPECT_LT(lowest, 5 - sag - 0.05f);
  f.seconds(3);
  EXPECT_NEAR(wheel->position().y, 5 - sag, 0.002f);
}

TEST(PhysicsJoint, FixedJointCarriesAHangingBody) {
  PhysicsFixture f;
  SceneObject* top = f.box({0, 5, 0}, Vec3(1), 1);
  top->add<FixedJoint>();  // to the world
  SceneObject* load = f.box({0.5f, 3.5f, 0}, Vec3(1), 5, angle_axis(20, {0, 1, 0}));
  load->add<FixedJoint>()->connected_body = top;
  const Vec3 start = load->position();
  const Quat rot = load->rotation();
  f.seconds(2);
  EXPECT_LT(glm::length(load->position() - start), 0.02f);
  EXPECT_LT(angle_between(load->rotation(), rot), 1.0f);
  EXPECT_LT(glm::length(top->position() - Vec3(0, 5, 0)), 0.01f);
}

TEST(PhysicsJoint, JointBreaksBeyondItsBreakForceAndReportsIt) {
  struct Row {
    const char* what;
    float break_force, break_torque;
    bool breaks;
  };
  // A 10 kg load hanging 1 below its anchor on the world: 98 N, and no torque to speak of.
  const Row rows[] = {
      {"a weak joint breaks under the load", 50, kInfinity, true},
      {"a strong one holds", 500, kInfinity, false},
      {"joints made at assembly never break", kInfinity, kInfinity, false},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* load = f.box({0, 4, 0}, Vec3(1), 10);
    auto* rec = load->add<Recorder>();
    auto* j = load->add<FixedJoint>();
    j->anchor = {0, 1, 0};
    j->break_force = r.break_force;
    j->break_torque = r.break_torque;
    f.seconds(1);
    EXPECT_EQ(rec->breaks.size(), r.breaks ? 1u : 0u) << r.what;
    EXPECT_EQ(load->get<FixedJoint>() == nullptr, r.breaks) << r.what << ": a broken joint is removed";
    EXPECT_EQ(load->position().y < 3, r.breaks) << r.what;
    if (r.breaks) {
      EXPECT_GT(rec->breaks[0], r.break_force) << r.what;
    }
  }
  // Torque: an arm held only at its pivot.
  for (float limit : {5.0f, 50.0f}) {
    PhysicsFixture f;
    SceneObject* a = arm(f);
    auto* rec = a->add<Recorder>();
    auto* j = a->add<FixedJoint>();
    j->anchor = {-1, 0, 0};
    j->break_torque = limit;  // the arm's weight turns it with 9.81 N units
    f.seconds(0.5f);
    EXPECT_EQ(rec->breaks.size(), limit < 9.81f ? 1u : 0u) << limit;
  }
}

TEST(PhysicsJoint, CollisionsBetweenConnectedBodiesAreOffUnlessEnabled) {
  for (bool enabled : {false, true}) {
    PhysicsFixture f;
    SceneObject* low = f.box({0, 0.5f, 0}, {2, 1, 2});
    f.body(low)->is_kinematic = true;
    SceneObject* high = f.box({0, 2, 0});
    auto* j = high->add<ConfigurableJoint>();  // every axis free: the joint itself holds nothing
    j->connected_body = low;
    j->enable_collision = enabled;
    f.seconds(1);
    EXPECT_EQ(high->position().y > 1.4f, enabled) << enabled;
  }
}

TEST(PhysicsJoint, JointKeepsWorkingWhenItsBodyGainsABlock) {
  // A block placed on a moving part: its body's compound and centre of mass change under the joint.
  PhysicsFixture f;
  SceneObject* wheel = f.scene.create("owheel");
  wheel->set_position({0, 3, 0});
  wheel->add<SphereCollider>()->radius = 0.5f;
  wheel->add<RigidBody>()->angular_drag = 0;
  auto* h = wheel->add<HingeJoint>();
  h->axis = {0, 0, 1};
  h->use_motor = true;
  h->motor = {90, 1000};
  f.seconds(0.5f);
  SceneObject* block = f.scene.create("block", wheel);
  block->set_local_position({1, 0, 0});
  block->add<BoxCollider>();
  f.seconds(1);
  EXPECT_NEAR(h->velocity(), 90, 3);
  EXPECT_LT(glm::length(wheel->position() - Vec3(0, 3, 0)), 0.02f) << "still turning about the same anchor";
  EXPECT_NEAR(glm::length(block->position() - wheel->position()), 1, 1e-3f);
}
