#pragma once
// A headless scene with its physics world, flat ground, the machine's root body and the shipped
// block templates. Blocks are placed the way the editor places them: a copy of the template at
// an anchor, made a child of the anchor's parent.
//   CarFixture f;  f.car();  f.play();  f.root->broadcast(msg::Forward, true);  f.steps(100);
#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "machine/assembly.h"
#include "platform/content/loader.h"
#include "platform/core/scene.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/storage/files.h"
#include "machine/messages.h"

namespace gy::test {

struct CarFixture {
  Scene scene;
  PhysicsWorld physics{scene};
  SceneObject* root = nullptr;

  CarFixture() {
    register_game_components();
    Resources res(Resources::default_root());
    ContentLoader loader(res, scene);
    try {
      // Every template the shipped scene names, so a new block is there without a list to extend.
      loader.load_templates("scene.json");
      loader.finish();
    } catch (const ContentError& e) {
      ADD_FAILURE() << e.message;
    }
    SceneObject* ground = scene.create("ground");
    ground->set_position({0, -0.5f, 0});
    ground->add<BoxCollider>()->size = {400, 1, 400};
    ground->layer = 10;  // the shipped ground's layer, where the wheels' skid test looks
    root = scene.create("root");
    root->tag = "Player";
    root->set_position({0, 1.2f, 0});
    auto* body = root->add<RigidBody>();
    body->mass = 10;
    body->is_kinematic = true;
    root->add<BoxCollider>();
    // The root's anchors, as on the shipped root: a placed block grows along its own up axis.
    const std::pair<Vec3, Vec3> faces[] = {{{0, 1, 0}, {0, 0, 0}},  {{1, 0, 0}, {0, 0, 270}}, {{-1, 0, 0}, {0, 0, 90}},
                                           {{0, 0, 1}, {90, 0, 0}}, {{0, 0, -1}, {270, 0, 0}}};
    for (auto& [p, e] : faces) {
      SceneObject* a = scene.create("joint", root);
      a->set_local_position(p);
      a->set_local_rotation(euler(e));
      auto* c = a->add<BoxCollider>();
      c->size = Vec3(0.3f);
      c->is_trigger = true;
    }
  }
  ~CarFixture() { scene.clear(); }

  static SceneObject* anchor(SceneObject* block, Vec3 local) {
    for (auto& c : block->children())
      if (c->name == "joint" && glm::length(c->local_position() - local) < 0.01f) return c.get();
    return nullptr;
  }
  SceneObject* place(const std::string& name, SceneObject* on, Vec3 anchor_local) {
    SceneObject* a = anchor(on, anchor_local);
    SceneObject* t = scene.template_named(name);
    EXPECT_TRUE(a && t) << name;
    if (!a || !t) return nullptr;
    SceneObject* b = scene.spawn(*t, a->position(), a->rotation(), nullptr);
    b->set_parent(a->parent(), true);
    return b;
  }

  // A block on the anchor of `on` that lies one cell from it along the world direction `dir`
  // (placed blocks stand turned, so their local anchors point anywhere).
  SceneObject* place_toward(const std::string& name, SceneObject* on, Vec3 dir) {
    for (auto& c : on->children())
      if (c->name == "joint" && glm::length(c->position() - on->position() - dir) < 0.05f)
        return place(name, on, c->local_position());
    ADD_FAILURE() << "no anchor of " << on->name << " toward (" << dir.x << ", " << dir.y << ", " << dir.z << ")";
    return nullptr;
  }

  // The starting car: boxes in front of and behind the root, steering wheels on the front box,
  // driving wheels on the back one.
  SceneObject *front = nullptr, *back = nullptr;
  SceneObject *steer_r = nullptr, *steer_l = nullptr, *drive_r = nullptr, *drive_l = nullptr;
  void car(const std::string& steering = "rul_wheel", const std::string& driving = "wheel") {
    front = place("box", root, {0, 0, 1});
    back = place("box", root, {0, 0, -1});
    steer_r = place(steering, front, {1, 0, 0});
    steer_l = place(steering, front, {-1, 0, 0});
    drive_r = place(driving, back, {1, 0, 0});
    drive_l = place(driving, back, {-1, 0, 0});
    steps(60);  // the blocks look at the way they face a second after they are made
  }

  // The switch into play, machine side.
  void play() {
    root->get<RigidBody>()->is_kinematic = false;
    root->get<RigidBody>()->wake_up();
    assemble_machine(*root, nullptr);
    steps(1);
  }

  void steps(int n) { scene.run_frames(n, 0.02f); }
  // The machine's heading in degrees about the vertical (0 along +z, positive toward +x).
  float heading() const {
    const Vec3 f = root->forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

}  // namespace gy::test
