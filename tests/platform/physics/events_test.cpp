// Trigger and contact reports: who gets them, how often, and what a contact says; ignored pairs
// and layers.
#include <algorithm>

#include "fixture.h"

#include "platform/core/scene_object.h"

using namespace gy;
using namespace gy::test;

TEST(PhysicsEvents, TriggerReportsEnterOnceAndExitOnceToBothSides) {
  // A coin or a spawn zone: a static trigger that a body passes through.
  PhysicsFixture f;
  SceneObject* zone = f.scene.create("zone");
  zone->set_position({0, 0, 0});
  auto* box = zone->add<BoxCollider>();
  box->size = {4, 1, 4};
  box->is_trigger = true;
  auto* zone_rec = zone->add<Recorder>();
  SceneObject* b = f.box({0, 3, 0}, Vec3(0.5f));
  auto* body_rec = b->add<Recorder>();
  f.seconds(2);
  EXPECT_LT(b->position().y, -3) << "a trigger blocks nothing";
  for (Recorder* r : {zone_rec, body_rec}) {
    EXPECT_EQ(r->trigger_enter, 1);
    EXPECT_EQ(r->trigger_exit, 1);
    EXPECT_GT(r->trigger_stay, 0);
    EXPECT_EQ(r->collision_enter, 0);
  }
  EXPECT_EQ(zone_rec->trigger_others.at(0), b);
  EXPECT_EQ(body_rec->trigger_others.at(0), zone);
}

TEST(PhysicsEvents, TriggerOnAChildOfABodyReportsToTheChildAndToTheBody) {
  // A released block's colliders turn into triggers for a moment; its obj_tupe on the block's
  // object hears what touches them.
  PhysicsFixture f;
  f.floor();
  SceneObject* block = f.scene.create("block");
  block->set_position({0, 2, 0});
  block->add<RigidBody>();
  auto* block_rec = block->add<Recorder>();
  SceneObject* part = f.scene.create("box", block);
  auto* c = part->add<BoxCollider>();
  c->is_trigger = true;
  auto* part_rec = part->add<Recorder>();
  f.seconds(1);
  EXPECT_EQ(block_rec->trigger_enter, 1);
  EXPECT_EQ(part_rec->trigger_enter, 1);
  EXPECT_EQ(block_rec->trigger_others.at(0)->name, "floor");
  // Solid again: it lands and stays on the floor.
  c->is_trigger = false;
  block->set_position({0, 2, 0});
  f.body(block)->set_velocity(Vec3(0));
  f.seconds(2);
  EXPECT_NEAR(block->position().y, 0.5f, 0.03f);
  EXPECT_EQ(block_rec->collision_enter, 1);
  EXPECT_EQ(part_rec->collision_enter, 1);
}

TEST(PhysicsEvents, ATriggerFlushBesideABodyIsTouchingIt) {
  // A block breaks loose from a machine resting on the ground and turns into a trigger where it
  // was, face to face with the block beside it. Where two faces meet the collision test comes out
  // a hair either side of zero, whichever way the rounding of the machine's pose went: it must
  // find its neighbour wherever the machine came to rest.
  int missed = 0;
  for (int i = 0; i < 24; ++i) {
    PhysicsFixture f;
    f.floor();
    SceneObject* machine = f.scene.create("machine");
    machine->set_position({0.37f * float(i) - 3, 0.6f, 0.29f * float(i) - 2});
    machine->set_rotation(euler({0, 7.0f * float(i), 0}));
    machine->add<RigidBody>();
    SceneObject* blocks[2];
    for (int k = 0; k < 2; ++k) {
      blocks[k] = f.scene.create("block", machine);
      blocks[k]->set_local_position({float(k), 0, 0});
      blocks[k]->add<BoxCollider>();
    }
    f.seconds(1);
    SceneObject* loose = blocks[1];
    loose->set_parent(nullptr, true);
    loose->add<RigidBody>()->is_kinematic = true;
    loose->get<BoxCollider>()->is_trigger = true;
    auto* rec = loose->add<Recorder>();
    f.steps(2);
    // (It sits on the floor too.)
    if (std::count(rec->trigger_others.begin(), rec->trigger_others.end(), blocks[0]) != 1) ++missed;
  }
  EXPECT_EQ(missed, 0);
}

TEST(PhysicsEvents, ContactRelativeVelocityIsTheClosingSpeed) {
  // The root body's hard-impact rule compares the relative speed of the first contact.
  struct Row {
    const char* what;
    float drop;  // [units] of free fall before the impact
  };
  const Row rows[] = {{"a soft landing", 1}, {"a hard impact", 20}};
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* ground = f.floor();
    auto* ground_rec = ground->add<Recorder>();
    SceneObject* b = f.box({0, 0.5f + r.drop, 0});
    auto* rec = b->add<Recorder>();
    float speed_before = 0;
    auto* t = b->add<Ticker>();
    t->tick = [&](float) {
      if (rec->collision_enter == 0) speed_before = -f.body(b)->velocity().y;
    };
    f.seconds(3);
    ASSERT_EQ(rec->collision_enter, 1) << r.what;
    const Contact& c = rec->enters.at(0);
    const float expected = std::sqrt(2 * 9.81f * r.drop);
    EXPECT_NEAR(c.relative_velocity.y, speed_before, 0.25f) << r.what;
    EXPECT_NEAR(c.relative_velocity.y, expected, 0.05f * expected + 0.25f) << r.what;
    EXPECT_EQ(c.other, ground);
    EXPECT_EQ(c.other_body, nullptr);
    EXPECT_EQ(c.body, f.body(b));
    ASSERT_FALSE(c.points.empty());
    EXPECT_NEAR(c.points[0].normal.y, 1, 1e-3f) << "normals point from the other side to this one";
    EXPECT_GT(c.impulse.y, 0) << r.what;
    // The ground hears the same contact from its side.
    ASSERT_EQ(ground_rec->collision_enter, 1);
    EXPECT_NEAR(ground_rec->enters[0].relative_velocity.y, -c.relative_velocity.y, 1e-4f);
    EXPECT_EQ(ground_rec->enters[0].other, b);
    EXPECT_GT(rec->collision_stay, 10) << "resting contact stays";
    EXPECT_EQ(rec->collision_exit, 0);
  }
}

TEST(PhysicsEvents, ContactWithAChildColliderReportsToTheBodysObject) {
  PhysicsFixture f;
  f.floor();
  SceneObject* root = f.scene.create("root");
  root->set_position({0, 3, 0});
  root->add<RigidBody>();
  auto* root_rec = root->add<Recorder>();
  SceneObject* block = f.scene.create("block", root);
  block->set_local_position({0, -1, 0});
  block->add<BoxCollider>();
  auto* block_rec = block->add<Recorder>();
  f.seconds(2);
  ASSERT_EQ(root_rec->collision_enter, 1);
  EXPECT_EQ(block_rec->collision_enter, 1);
  EXPECT_EQ(root_rec->enters[0].this_collider, block->get<BoxCollider>());
  EXPECT_EQ(root_rec->enters[0].other->name, "floor");
  // Lifting it off ends the contact.
  root->set_position({0, 10, 0});
  f.steps(2);
  EXPECT_EQ(root_rec->collision_exit, 1);
}

TEST(PhysicsEvents, IgnoredPairsAndLayersPassThroughEachOther) {
  struct Row {
    const char* what;
    bool ignore_pair;
    bool ignore_layers;
    bool passes;
  };
  const Row rows[] = {
      {"two mechanisms' moving parts ignore each other", true, false, true},
      {"layers that do not collide", false, true, true},
      {"everything else collides", false, false, false},
  };
  for (const Row& r : rows) {
    PhysicsFixture f;
    SceneObject* low = f.box({0, 0.5f, 0});
    f.body(low)->is_kinematic = true;
    SceneObject* high = f.box({0, 2, 0});
    low->layer = 8;
    high->layer = 9;
    if (r.ignore_pair) f.physics.ignore_collision(low->get<BoxCollider>(), high->get<BoxCollider>());
    if (r.ignore_layers) f.physics.ignore_layer_collision(8, 9);
    auto* rec = high->add<Recorder>();
    f.seconds(1);
    EXPECT_EQ(high->position().y < 0, r.passes) << r.what;
    EXPECT_EQ(rec->collision_enter, r.passes ? 0 : 1) << r.what;
  }
}

TEST(PhysicsEvents, IgnoringAPairInContactLetsGoAtOnce) {
  PhysicsFixture f;
  SceneObject* low = f.box({0, 0.5f, 0});
  f.body(low)->is_kinematic = true;
  SceneObject* high = f.box({0, 1.5f, 0});
  f.seconds(1);
  EXPECT_NEAR(high->position().y, 1.5f, 0.03f);
  f.physics.ignore_collision(low->get<BoxCollider>(), high->get<BoxCollider>());
  EXPECT_TRUE(f.physics.collision_ignored(high->get<BoxCollider>(), low->get<BoxCollider>()));
  f.seconds(1);
  EXPECT_LT(high->position().y, 0);
  f.physics.ignore_collision(low->get<BoxCollider>(), high->get<BoxCollider>(), false);
  EXPECT_FALSE(f.physics.collision_ignored(high->get<BoxCollider>(), low->get<BoxCollider>()));
}

TEST(PhysicsEvents, KinematicAgainstSceneryMakesNoContact) {
  // The editor's kinematic root standing on the ground is not a collision.
  PhysicsFixture f;
  SceneObject* ground = f.floor();
  auto* ground_rec = ground->add<Recorder>();
  SceneObject* root = f.box({0, 0.4f, 0});
  f.body(root)->is_kinematic = true;
  auto* rec = root->add<Recorder>();
  f.seconds(1);
  EXPECT_EQ(rec->collision_enter, 0);
  EXPECT_EQ(ground_rec->collision_enter, 0);
  // Released, it is.
  f.body(root)->is_kinematic = false;
  f.seconds(1);
  EXPECT_EQ(rec->collision_enter, 1);
}

TEST(PhysicsEvents, UnheardPairsStillCollideAndALaterListenerHearsTheContacts) {
  PhysicsFixture f;
  f.floor();
  SceneObject* b = f.box({0, 0.6f, 0});
  f.seconds(1);
  EXPECT_NEAR(b->position().y, 0.5f, 0.03f) << "no one hears it, and it rests on the floor all the same";
  // A listener that arrives during a contact hears it begin, then the next one.
  auto* rec = b->add<Recorder>();
  f.seconds(0.1f);
  EXPECT_EQ(rec->collision_enter, 1);
  f.body(b)->set_velocity({0, 4, 0});
  f.seconds(2);
  EXPECT_EQ(rec->collision_enter, 2);
  EXPECT_EQ(rec->collision_exit, 1);
}

TEST(PhysicsEvents, ATriggerOnALayerThatMeetsNothingIsFoundByRaysButReportsNothing) {
  // The editor's anchors: picked by rays, never tested against the ground.
  PhysicsFixture f;
  for (int l = 0; l < 32; ++l) f.physics.ignore_layer_collision(9, l);
  SceneObject* ground = f.floor();
  auto* ground_rec = ground->add<Recorder>();
  SceneObject* root = f.box({0, 0.5f, 0});
  f.body(root)->is_kinematic = true;
  SceneObject* anchor = f.scene.create("joint", root);
  anchor->layer = 9;
  anchor->set_local_position({0, -0.5f, 0});  // half in the ground
  auto* c = anchor->add<BoxCollider>();
  c->size = Vec3(0.3f);
  c->is_trigger = true;
  auto* rec = anchor->add<Recorder>();
  f.seconds(0.5f);
  EXPECT_EQ(rec->trigger_enter, 0);
  EXPECT_EQ(ground_rec->trigger_enter, 0);
  // It follows its body, and a ray on its layer finds it.
  root->set_position({3, 0.5f, 0});
  f.seconds(0.1f);
  RaycastHit hit;
  ASSERT_TRUE(f.physics.raycast({3, 5, 0}, {0, -1, 0}, 10, layer_bit(9), &hit));
  EXPECT_EQ(hit.collider->object(), anchor);
}
