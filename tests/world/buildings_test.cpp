// Castles, wooden houses, targets and jointed pieces: each takes the player's hits as it should,
// pays once (or, for a house, once per house), and leaves its broken pieces lying in the world.
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/physics/fixed_joint.h"
#include "platform/physics/configurable_joint.h"
#include "platform/render/particle_system.h"
#include "model/catalogue/messages.h"
#include "world/messages.h"
#include "world/DamageHit.h"
#include "world/castle_destroyer.h"
#include "world/mess_trans.h"
#include "world/mishen.h"
#include "world/world_tally.h"
#include "world/wood_house.h"
#include "world_fixture.h"

namespace gy::test {
namespace {

// Adds a tally to the shared world fixture, so a test can compare three records of one event: the
// money in `till`, the events in `analytics` and the counts kept here by name.
struct Buildings : WorldFixture {
  world_tally* tally = nullptr;
  void SetUp() override {
    // The base fixture is set up first, and the tally's object is then created in its scene.
    WorldFixture::SetUp();
    tally = scene.create("world")->add<world_tally>();
  }
  // A tower: its own collider, pieces under "des", and (with_head) a head and barrel with theirs.
  SceneObject* tower(bool with_head) {
    return make("tower_1", [&](SceneObject& o) {
      o.set_position({20, 0, 0});
      o.add<BoxCollider>();
      o.add<castle_destroyer>();
      SceneObject* des = child(o, "des");
      // The broken pieces stay inactive until the building bursts. The head and the barrel below
      // have their own "des" groups, so a tower with a head has three groups to release, not one.
      des->set_active(false);
      for (int i = 0; i < 3; ++i) piece(*des, "stone", {0, 1.0f + i, 0.5f});
      if (with_head) {
        SceneObject* head = child(o, "head", {0, 4, 0});
        SceneObject* hd = child(*head, "des");
        hd->set_active(false);
        piece(*hd, "head_piece", {0, 0, 0});
        SceneObject* gun = child(*head, "gun");
        SceneObject* gd = child(*gun, "des");
        gd->set_active(false);
        piece(*gd, "barrel_piece", {0, 0, 1});
      }
    });
  }
};

TEST_F(Buildings, ACastleBurstsOnTheTenthHitAndReportsOnce) {
  // Both shapes run in one world. The payments and events are cleared on each pass, but the tally
  // is not, which is why it must read 2 after the loop.
  for (bool with_head : {false, true}) {
    SCOPED_TRACE(with_head ? "with a head" : "without a head");
    till->paid.clear();
    analytics->events.clear();
    SceneObject* t = tower(with_head);
    // Energy 10 less nine hits of 1 leaves 1, so nothing is paid yet. The next three hits arrive
    // without a frame between them: the first brings the energy to 0 and the other two reach a
    // castle already down, which must not pay or report again.
    for (int i = 0; i < 9; ++i) t->send(msg::HitByShot, 1);
    EXPECT_TRUE(till->paid.empty()) << "nine hits leave a castle of energy 10 standing";
    // The tenth and two more in the same frame, before the castle is gone.
    for (int i = 0; i < 3; ++i) t->send(msg::HitByShot, 1);
    EXPECT_EQ(till->paid, std::vector<int>{5});
    EXPECT_EQ(analytics->events, std::vector<std::string>{"CastelDestroyed:tower_1"});
    SceneObject* des = scene.find("des");
    ASSERT_NE(des, nullptr) << "the pieces are in the world now";
    EXPECT_TRUE(des->active_in_hierarchy());
    // The destroyed object is looked for only after a frame has passed, while the pieces are
    // checked before it: they must already be in the world when the castle goes.
    frame();
    EXPECT_EQ(scene.find("tower_1"), nullptr) << "the castle object is removed";
    seconds(0.2f);
    // The blast throws the pieces out from the castle's middle.
    for (const auto& p : des->children()) EXPECT_GT(glm::length(p->get<RigidBody>()->velocity()), 3.0f) << p->name;
    int head_pieces = 0;
    // Each root adds at most one, whichever piece it holds, so a total of 2 also proves that the
    // head's and the barrel's pieces were released as separate roots.
    for (const auto& r : scene.roots()) head_pieces += r->find("head_piece") || r->find("barrel_piece");
    EXPECT_EQ(head_pieces, with_head ? 2 : 0);
    // The loop runs over a copy of the root list because removing objects may change the list
    // itself. Groups left behind would be found by the next pass's search for "des" in place of
    // its own.
    for (const auto& r : std::vector(scene.roots()))
      if (r->name == "des") scene.remove(r.get());
    frame();
  }
  EXPECT_EQ(tally->counts["castles_destroyed"], 2);
}

// A house with its fire, its pieces and its burning sound.
SceneObject* house(Buildings& b) {
  return b.make("house", [&](SceneObject& o) {
    o.add<BoxCollider>();
    o.add<AudioSource>();
    o.add<wood_house>();
    // The fire must not play by itself, or the later check that a flame starts it would prove
    // nothing.
    b.child(o, "fire")->add<ParticleSystem>()->play_on_awake = false;
    SceneObject* des = b.child(o, "des");
    des->set_active(false);
    b.piece(*des, "wall", {1, 1, 0});
    b.piece(*des, "roof", {0, 2.5f, 0});
  });
}

TEST_F(Buildings, AHouseFallsOnTheSecondHitOrSevenSecondsAfterCatchingFire) {
  SceneObject* h = house(*this);
  h->send(msg::HitByShot, 1);
  EXPECT_TRUE(till->paid.empty());
  h->send(msg::HitByShot, 1);
  EXPECT_EQ(till->paid, std::vector<int>{10});
  h->send(msg::HitByShot, 1);  // the same frame: the house is already down
  h->send(msg::DeathLight);
  EXPECT_EQ(till->paid, std::vector<int>{10}) << "one house pays once";
  frame();
  EXPECT_EQ(scene.find("house"), nullptr);
  // The path begins at "des", so the roof is found with its group standing in the world and no
  // longer under the house.
  EXPECT_NE(scene.find("des/roof"), nullptr);

  till->paid.clear();
  h = house(*this);
  auto* fire = h->find("fire")->get<ParticleSystem>();
  h->send(msg::SetOnFire);
  EXPECT_TRUE(fire->is_emitting());
  EXPECT_TRUE(h->get<AudioSource>()->enabled);
  seconds(3);
  // The count is read and the second flame sent with no frame between, so the 50 extra particles
  // come from the message and not from the steady fire.
  const size_t before = fire->particle_count();
  h->send(msg::SetOnFire);  // another flame only feeds the fire
  EXPECT_GE(fire->particle_count(), before + 50);
  // Together with the 3 s before, this makes 6.9 s since the first flame, and the 0.2 s below
  // makes 7.1 s. The second flame at 3 s must not restart the clock, or the house would stand
  // until 10 s.
  seconds(3.9f);
  EXPECT_TRUE(till->paid.empty()) << "still burning after 6.9 s";
  seconds(0.2f);
  EXPECT_EQ(till->paid, std::vector<int>{10});
  EXPECT_EQ(scene.find("house"), nullptr);
  // One house fell to hits and one to fire, and both are counted under the same name.
  EXPECT_EQ(tally->counts["houses_destroyed"], 2);
}

TEST_F(Buildings, ATargetPaysOneOnceAndFallsOver) {
  SceneObject* t = make("target", [&](SceneObject& o) {
    o.set_position({0, 0, 0});
    o.add<BoxCollider>()->size = {2, 3, 0.4f};
    o.add<mishen>();
    SceneObject* board = piece(o, "board", {0, 2, 0});
    board->set_local_euler({4, 0, 0});
    // Kinematic, the board hangs in the air with nothing under it; the hit has to release it for
    // the fall checked below.
    board->get<RigidBody>()->is_kinematic = true;
    board->get<BoxCollider>()->size = {1.6f, 1.6f, 0.2f};
  });
  SceneObject* board = t->find("board");
  seconds(0.5f);
  EXPECT_NEAR(board->position().y, 2, 1e-3) << "kinematic until hit";
  // Three hits in one frame pay once, and the single hit a second later pays nothing more, so the
  // target remembers being hit after the frame is over.
  for (int i = 0; i < 3; ++i) t->send(msg::HitByShot, 1);
  EXPECT_EQ(till->paid, std::vector<int>{1});
  seconds(1);
  EXPECT_FALSE(board->get<RigidBody>()->is_kinematic);
  EXPECT_LT(board->position().y, 1.5f) << "the board falls";
  t->send(msg::HitByShot, 1);
  EXPECT_EQ(till->paid, std::vector<int>{1});
  EXPECT_EQ(tally->counts["targets_hit"], 1);
}

TEST_F(Buildings, AHitOnAChildColliderReachesItsParent) {
  SceneObject* t = tower(false);
  SceneObject* wall = child(*t, "wall");
  // The wall has no castle_destroyer of its own. The ten hits sent to it bring down the tower only
  // because mess_trans passes them to the parent, whose energy is 10.
  wall->add<mess_trans>();
  for (int i = 0; i < 10; ++i) wall->send(msg::HitByShot, 1);
  EXPECT_EQ(till->paid, std::vector<int>{5});
}

TEST_F(Buildings, AJointedPieceBreaksLooseOnce) {
  SceneObject* post = make("post", [&](SceneObject& o) {
    o.set_position({1.5f, 1, 0});
    o.add<BoxCollider>();
    o.add<RigidBody>()->is_kinematic = true;
  });
  SceneObject* board = make("board", [&](SceneObject& o) {
    o.set_position({0, 1, 0});
    o.add<BoxCollider>();
    o.add<RigidBody>();
    // Two joints hold the board to the post, so breaking loose has to remove both: the lookup
    // after the blow gives null only when none is left.
    o.add<FixedJoint>()->connected_body = post;
    o.add<FixedJoint>()->connected_body = post;
    o.add<DamageHit>();
  });
  seconds(0.5f);
  EXPECT_NEAR(board->position().y, 1, 0.05f) << "held by its joints";
  board->send(msg::KnockedOff, Vec3(0, 5, 0));
  // The joints are looked for after a frame, which gives their removal time to take effect.
  frame();
  EXPECT_EQ(board->get<FixedJoint>(), nullptr);
  EXPECT_TRUE(board->get<DamageHit>()->allready_dam);
  seconds(1);
  EXPECT_LT(board->position().y, 0.5f) << "free, it falls";
}

}  // namespace
}  // namespace gy::test
