// Enemy cannons: a medium cannon turns to a machine within 50 units and fires when nothing stands
// between, never more than once per reload; it cannot reach a machine straight above it; a small
// cannon fires only along its fixed barrel; a big one fires volleys from all its barrels.
#include <gtest/gtest.h>

#include "world/cannon_enemy.h"
#include "world_fixture.h"

namespace gy::test {
namespace {

struct Cannons : WorldFixture {
  SceneObject* machine = nullptr;
  SceneObject* ball = nullptr;  // the ball template
  void SetUp() override {
    WorldFixture::SetUp();
    auto t = std::make_shared<SceneObject>("ball");
    scene.add_template(t);
    ball = t.get();
    machine = make("root", [&](SceneObject& o) {
      o.tag = tag::Machine;
      o.set_position({0, 1, 100});
      o.add<BoxCollider>()->size = {2, 1, 3};
      o.add<RigidBody>()->is_kinematic = true;
    });
  }
  cannon_enemy* cannon(const std::string& kind) {
    return make("cannon", [&](SceneObject& o) {
             auto* c = o.add<cannon_enemy>();
             c->bullet = ball;
             c->medium = kind == "medium";
             c->litle = kind == "small";
             c->big = kind == "big";
             o.add<BoxCollider>()->size = {1.5f, 1, 1.5f};
             if (kind == "medium") {
               SceneObject* head = child(o, "head", {0, 1, 0});
               SceneObject* gun = child(*head, "gun");
               child(*gun, "point", {0, 0, 1.5f});
             } else if (kind == "small") {
               child(o, "point", {0, 1, 1.5f});
             } else {
               SceneObject* barrels = child(o, "barrels");
               child(*barrels, "left", {-0.5f, 1, 1.5f});
               child(*barrels, "right", {0.5f, 1, 1.5f});
             }
           })->get<cannon_enemy>();
  }
  int balls() const {
    int n = 0;
    for (const auto& r : scene.roots()) n += r->name == "ball";
    return n;
  }
  void put_machine(Vec3 p) {
    machine->set_position(p);
    frame();
  }
};

TEST_F(Cannons, AMediumCannonFiresOnlyWithinFiftyUnits) {
  cannon_enemy* c = cannon("medium");
  SceneObject* head = c->obj().find("head");
  put_machine({30, 1, 40.41f});  // 50.5 units away (measured from the cannon's base)
  seconds(1);
  EXPECT_EQ(c->shots_fired, 0);
  EXPECT_NEAR(head->euler_angles_world().y, 0, 1e-3) << "out of range it does not turn";
  put_machine({30, 1, 39.6f});  // 49.5
  seconds(0.05f);
  EXPECT_EQ(c->shots_fired, 1);
  EXPECT_EQ(balls(), 1);
  EXPECT_NEAR(head->euler_angles_world().y, glm::degrees(std::atan2(30.0f, 39.6f)), 0.5f);
  EXPECT_NEAR(head->euler_angles_world().x, 0, 1e-3) << "the head turns only about the vertical";
  // Reloading: one ball a second while the machine stays.
  seconds(3);
  EXPECT_EQ(c->shots_fired, 4);
  // Something in the line of fire stops it.
  const int before = c->shots_fired;
  make("wall", [&](SceneObject& o) {
    o.set_position({15, 1, 20});
    o.set_euler({0, 37, 0});
    o.add<BoxCollider>()->size = {6, 6, 0.5f};
  });
  seconds(2);
  EXPECT_EQ(c->shots_fired, before);
}

TEST_F(Cannons, AMediumCannonCannotReachAMachineStraightAbove) {
  cannon_enemy* c = cannon("medium");
  put_machine({0, 30, 0.5f});
  seconds(2);
  EXPECT_EQ(c->shots_fired, 0);
  const float pitch = c->obj().find("head/gun")->euler_angles_world().x;
  EXPECT_NEAR(pitch, 340, 0.01f) << "the barrel stops at 20 degrees up";
  // Below the horizon it stops at 3 degrees down.
  put_machine({0, -20, 10});
  EXPECT_NEAR(c->obj().find("head/gun")->euler_angles_world().x, 3, 0.01f);
}

TEST_F(Cannons, ASmallCannonFiresOnlyAlongItsBarrel) {
  cannon_enemy* c = cannon("small");
  put_machine({10, 1, 30});
  seconds(1);
  EXPECT_EQ(c->shots_fired, 0);
  put_machine({0, 1, 30});
  seconds(0.05f);
  EXPECT_EQ(c->shots_fired, 1);
  put_machine({0, 1, 55});  // in line but beyond its reach
  seconds(3);
  EXPECT_EQ(c->shots_fired, 1);
}

TEST_F(Cannons, ABigCannonFiresVolleysFromAllItsBarrels) {
  cannon_enemy* c = cannon("big");
  seconds(1);
  EXPECT_EQ(c->shots_fired, 0) << "the machine is far";
  put_machine({20, 1, 20});  // not in front: a big cannon does not aim
  // A volley is a ball from each barrel 0.2 s apart, then a reload of a second: volleys start
  // at 0, 1.4 and 2.8 s.
  seconds(3.1f);
  EXPECT_EQ(c->shots_fired, 6);
  bool left = false, right = false;
  for (const auto& r : scene.roots())
    if (r->name == "ball") (r->position().x < 0 ? left : right) = true;
  EXPECT_TRUE(left && right);
}

}  // namespace
}  // namespace gy::test
