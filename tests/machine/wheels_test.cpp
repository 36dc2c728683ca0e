// Driving the starting car on flat ground, in fixed physics steps.
#include "car_fixture.h"
#include "machine/rull.h"
#include "machine/wheel.h"

using namespace gy;
using namespace gy::test;

namespace {

struct Driving : CarFixture {
  Driving() {
    car();
    play();
    steps(50);  // it settles on its wheels
  }
};

}  // namespace

TEST(Wheels, GoDrivesForwardAndReleasingLetsTheWheelsRollFree) {
  Driving f;
  EXPECT_NEAR(f.root->position().y, 1.2f - 0.45f, 0.1f) << "the car stands on its wheels";
  const Vec3 start = f.root->position();
  f.root->broadcast("go", true);
  f.steps(150);
  const Vec3 moved = f.root->position() - start;
  EXPECT_GT(moved.z, 6.0f) << "forward is +z";
  EXPECT_LT(std::abs(moved.x), 0.5f) << "straight ahead";
  EXPECT_LT(std::abs(f.heading()), 3.0f);
  for (SceneObject* w : {f.drive_r, f.drive_l}) EXPECT_EQ(w->get<wheel>()->hinge()->motor.force, 100);

  f.root->broadcast("go", false);
  f.steps(1);
  for (SceneObject* w : {f.drive_r, f.drive_l}) {
    const auto& m = w->get<wheel>()->hinge()->motor;
    EXPECT_EQ(m.target_velocity, 0);
    EXPECT_EQ(m.force, 0) << "an undriven wheel rolls freely";
  }
  const float released = f.root->get<RigidBody>()->velocity().z;
  f.steps(100);
  EXPECT_LT(f.root->get<RigidBody>()->velocity().z, released) << "nothing drives it any more";

  // Backward: the car comes back.
  const float z = f.root->position().z;
  f.root->broadcast("go_back", true);
  f.steps(250);
  EXPECT_LT(f.root->position().z, z - 2.0f);
}

TEST(Wheels, SteeringTurnsTheKnucklesToTheirLimitAndTheCarFollows) {
  const struct {
    const char* control;
    float sign;  // of the heading change: left is toward -x
  } cases[] = {{"turnleft", -1}, {"turnright", +1}};
  for (const auto& c : cases) {
    Driving f;
    f.root->broadcast(c.control, true);
    f.steps(50);
    float held = 0;
    for (SceneObject* s : {f.steer_r, f.steer_l}) {
      auto* r = s->get<rull>();
      // Both knuckles turn the same way, toward their limit (the tyre's scrub on the ground
      // holds them a little short of it standing still).
      EXPECT_GT(-r->hinge()->angle() * c.sign, 20) << c.control;
      EXPECT_LE(std::abs(r->hinge()->angle()), 30.5f) << c.control;
      const Vec3 rolling = glm::cross(r->owheel->transform_direction({0, 1, 0}), Vec3(0, 1, 0));
      EXPECT_GT(std::abs(rolling.x), std::sin(glm::radians(20.0f))) << c.control << ": the tyre points aside";
      held = r->hinge()->angle();
    }
    f.root->broadcast("go", true);
    f.steps(150);
    const float turned = f.heading();
    EXPECT_GT(turned * c.sign, 20.0f) << c.control << " turned the car by " << turned;
    // Releasing the control stops the knuckles (target 0) without centring them.
    f.root->broadcast(c.control, false);
    f.steps(20);
    auto* h = f.steer_l->get<rull>()->hinge();
    EXPECT_EQ(h->motor.target_velocity, 0);
    EXPECT_GT(h->angle() * held, 0) << c.control << ": still turned the same way";
  }
}

// (Small wheels do not reach below a box on the sides of another, and monster wheels on
// neighbouring boxes touch each other: those two need other builds.)
TEST(Wheels, WheelKindsDriveACarOfFour) {
  for (const char* kind : {"wheel", "big_wheel"}) {
    CarFixture f;
    f.car(kind, kind);
    f.play();
    f.steps(50);
    const Vec3 start = f.root->position();
    f.root->broadcast("go", true);
    f.steps(150);
    const Vec3 moved = f.root->position() - start;
    EXPECT_GT(moved.z, 3.0f) << kind;
    EXPECT_LT(std::abs(f.heading()), 5.0f) << kind << " drives straight";
    EXPECT_GT(f.root->up().y, 0.95f) << kind << " stays upright";
  }
}
