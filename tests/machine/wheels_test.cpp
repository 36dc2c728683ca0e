// Driving the starting car on flat ground, in fixed physics steps.
#include "car_fixture.h"
#include "machine/conf_joint_rull.h"
#include "machine/rull.h"
#include "platform/audio/audio_source.h"
#include "platform/render/particle_system.h"
#include "machine/wheel.h"
#include "machine/messages.h"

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
  f.root->broadcast(msg::Forward, true);
  f.steps(150);
  const Vec3 moved = f.root->position() - start;
  EXPECT_GT(moved.z, 6.0f) << "forward is +z";
  EXPECT_LT(std::abs(moved.x), 0.5f) << "straight ahead";
  EXPECT_LT(std::abs(f.heading()), 3.0f);
  for (SceneObject* w : {f.drive_r, f.drive_l}) EXPECT_EQ(w->get<wheel>()->hinge()->motor.force, 100);

  f.root->broadcast(msg::Forward, false);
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
  f.root->broadcast(msg::Backward, true);
  f.steps(250);
  EXPECT_LT(f.root->position().z, z - 2.0f);
}

TEST(Wheels, SteeringTurnsTheKnucklesToTheirLimitAndTheyHoldThereWhileDriving) {
  const struct {
    const char* control;
    float sign;  // of the heading change: left is toward -x
  } cases[] = {{"turnleft", -1}, {"turnright", +1}};
  for (const auto& c : cases) {
    Driving f;
    f.root->broadcast(c.control, true);
    f.steps(50);
    for (SceneObject* s : {f.steer_r, f.steer_l}) {
      auto* r = s->get<rull>();
      // Both knuckles turn the same way, all the way to their 30 degree limit: the tyre does not
      // rub on the knuckle's own base.
      EXPECT_NEAR(-r->hinge()->angle() * c.sign, 30, 1) << c.control;
      const Vec3 rolling = glm::cross(r->owheel->transform_direction({0, 1, 0}), Vec3(0, 1, 0));
      EXPECT_GT(std::abs(rolling.x), std::sin(glm::radians(28.0f))) << c.control << ": the tyre points aside";
    }
    f.root->broadcast(msg::Forward, true);
    float least = 90;
    for (int i = 0; i < 15; ++i) {
      f.steps(10);
      for (SceneObject* s : {f.steer_r, f.steer_l}) least = std::min(least, -s->get<rull>()->hinge()->angle() * c.sign);
    }
    EXPECT_GT(least, 29) << c.control << ": the knuckles hold their limit while the car drives";
    const float turned = f.heading();
    EXPECT_GT(turned * c.sign, 25.0f) << c.control << " turned the car by " << turned;
    // Releasing the control stops the knuckles (target 0) without centring them, and they stay
    // where they were while the car rolls on.
    f.root->broadcast(c.control, false);
    f.steps(60);
    for (SceneObject* s : {f.steer_r, f.steer_l}) {
      auto* h = s->get<rull>()->hinge();
      EXPECT_EQ(h->motor.target_velocity, 0);
      EXPECT_NEAR(-h->angle() * c.sign, 30, 1.5f) << c.control << ": no drift back";
    }
  }
}

// Cars of four of every wheel size, each in the layout a player builds for it: the usual car
// (boxes in front of and behind the root, wheels on their sides) for the middle sizes; small wheels
// on planks under those boxes, as they do not reach below a box; monster wheels a box further out,
// as two of them on neighbouring boxes would touch. Each drives straight for 3 s, the bigger ones
// farther, and backs.
TEST(Wheels, EveryWheelSizeDrivesACarOfFour) {
  const struct {
    const char* kind;
    float least, most;  // distance in 3 s
  } cases[] = {{"small_wheel", 4, 12}, {"wheel", 6, 16}, {"big_wheel", 8, 22}, {"monster_wheel", 10, 28}};
  for (const auto& c : cases) {
    CarFixture f;
    const std::string kind = c.kind;
    std::vector<SceneObject*> carriers;
    for (float z : {1.0f, -1.0f}) {
      SceneObject* b = f.place_toward("box", f.root, {0, 0, z});
      if (kind == "small_wheel") b = f.place_toward("plank", b, {0, -1, 0});
      if (kind == "monster_wheel") b = f.place_toward("box", b, {0, 0, z});
      carriers.push_back(b);
    }
    for (SceneObject* b : carriers)
      for (float x : {1.0f, -1.0f}) ASSERT_NE(f.place_toward(kind, b, {x, 0, 0}), nullptr) << kind;
    f.steps(60);
    f.play();
    f.steps(100);
    const Vec3 start = f.root->position();
    EXPECT_LT(f.root->get<RigidBody>()->velocity().y, 0.05f) << kind << " settled";
    f.root->broadcast(msg::Forward, true);
    f.steps(150);
    const Vec3 moved = f.root->position() - start;
    std::cout << kind << ": " << moved.z << " units in 3 s, heading " << f.heading() << "\n";
    EXPECT_GT(moved.z, c.least) << kind;
    EXPECT_LT(moved.z, c.most) << kind;
    EXPECT_LT(std::abs(f.heading()), 5.0f) << kind << " drives straight";
    EXPECT_GT(f.root->up().y, 0.95f) << kind << " stays upright";
    f.root->broadcast(msg::Forward, false);
    f.root->broadcast(msg::Backward, true);
    f.steps(250);
    EXPECT_LT(f.root->get<RigidBody>()->velocity().z, -1) << kind << " backs";
  }
}

// Motor wheels on the back of the starting car: they spin up at once, so the car pulls away with
// smoke and a squeal that stop once the tyres grip; it drives on, and steers.
TEST(Wheels, MotorWheelsPullAwayWithSmokeAndASquealThatStopWhenTheyGrip) {
  CarFixture f;
  f.car("rul_wheel", "motor_wheel");
  f.play();
  f.steps(60);
  auto smoking = [](SceneObject* w) {
    SceneObject* s = w->find("parts");
    return s && s->get<ParticleSystem>()->is_playing();
  };
  // (The sound's voice needs the audio system, which this scene has not; its volume shows.)
  auto squealing = [](SceneObject* w) { return w->get<AudioSource>()->volume > 0.5f; };
  for (SceneObject* w : {f.drive_r, f.drive_l}) EXPECT_FALSE(smoking(w) || squealing(w)) << "standing still";
  const Vec3 start = f.root->position();
  f.root->broadcast(msg::Forward, true);
  bool smoked = false, squealed = false;
  for (int i = 0; i < 15; ++i) {
    f.steps(1);
    for (SceneObject* w : {f.drive_r, f.drive_l}) {
      smoked |= smoking(w);
      squealed |= squealing(w);
    }
  }
  EXPECT_TRUE(smoked) << "the tyres spin at the start";
  EXPECT_TRUE(squealed);
  f.steps(135);
  const Vec3 moved = f.root->position() - start;
  std::cout << "motor wheels: " << moved.z << " units in 3 s, slip " << f.drive_r->get<conf_joint_rull>()->slip_force
            << "\n";
  EXPECT_GT(moved.z, 8) << "forward";
  EXPECT_LT(std::abs(f.heading()), 8.0f);
  for (SceneObject* w : {f.drive_r, f.drive_l}) EXPECT_FALSE(smoking(w)) << "gripping at speed";
  f.root->broadcast(msg::Left, true);
  f.steps(100);
  EXPECT_LT(f.heading(), -20) << "it steers";
}
