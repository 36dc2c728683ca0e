// The starting car in the real game: built by the first start, played and steered with the
// controls panel's buttons, checked through the state report.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/state_report.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "scenarios/game_scenes.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"

using namespace gy;

namespace {


struct StartingCar {
  scenarios::HeadlessGame g{"starting-car"};
  StartingCar() {
    EXPECT_TRUE(g.start_editor()) << g.error();
    g.game().frames(70);  // the blocks look at the way they face a second after they are made
    EXPECT_TRUE(g.press_play()) << g.error();
    g.game().frames(60);
  }
  nlohmann::json report() { return nlohmann::json::parse(state_report(g.game())); }
  void control(std::string_view name, bool on) { g.scene().find_with_tag(tag::MainCamera)->send(name, on); }
  void seconds(float s) { g.game().frames(static_cast<int>(s * 60 + 0.5f)); }
  std::vector<float> knuckles() {
    std::vector<float> out;
    const nlohmann::json r = report();
    for (const auto& h : r["machine"]["hinges"])
      if (h["mode"] == "steering") out.push_back(h["reached"].get<float>());
    return out;
  }
};

// Holding left turns both knuckles to their 30 degree limit, they stay there while the car
// drives, and the heading goes round; after the release they stay turned.
TEST(CarPlay, TheStartingCarSteersAtItsFullLockAndHoldsIt) {
  StartingCar car;
  ASSERT_EQ(car.knuckles().size(), 2u) << car.report().dump();
  const float start = car.report()["machine"]["heading"].get<float>();
  car.control(msg::SteerLeft, true);
  car.seconds(1);
  for (float a : car.knuckles()) EXPECT_NEAR(std::abs(a), 30, 1) << "at the limit standing";
  car.control(msg::DriveForward, true);
  float least = 90;
  for (int i = 0; i < 6; ++i) {
    car.seconds(0.5f);
    for (float a : car.knuckles()) least = std::min(least, std::abs(a));
  }
  EXPECT_GT(least, 29) << "held at the limit while driving";
  float turned = car.report()["machine"]["heading"].get<float>() - start;
  if (turned > 180) turned -= 360;
  if (turned < -180) turned += 360;
  EXPECT_LT(turned, -40) << "left turns the heading toward -x";
  car.control(msg::SteerLeft, false);
  car.seconds(1);
  for (float a : car.knuckles()) EXPECT_NEAR(std::abs(a), 30, 1.5f) << "released, they stay turned";
  car.control(msg::DriveForward, false);
}

}  // namespace

// The motor wheels' skid test looks for the ground on its own layer: the shipped terrain is on it,
// under the starting car and out on the meadow.
TEST(CarPlay, TheGroundIsWhereTheSkidTestLooks) {
  StartingCar car;
  PhysicsWorld* physics = PhysicsWorld::of(car.g.scene());
  ASSERT_NE(physics, nullptr);
  const Vec3 at = car.g.root().position();
  for (Vec3 p : {at, at + Vec3(30, 0, 40), at + Vec3(-50, 0, -20)})
    EXPECT_TRUE(physics->raycast(p + Vec3(0, 50, 0), Vec3(0, -1, 0), 200, 1u << 10)) << p.x << ", " << p.z;
}
