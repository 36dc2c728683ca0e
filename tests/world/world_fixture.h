#pragma once
// A bare world for the world's components: a scene with physics, silent sound and the null
// renderer, a main camera that keeps the money it is paid and an analytics object that keeps its
// events. Objects are built configured and then created, as the content loader does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/catalogue/scene_names.h"
#include "platform/audio/audio_system.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderer.h"
#include "model/catalogue/service_messages.h"
#include "editor/messages.h"

namespace gy::test {

// Keeps what it is told: money paid, analytics events.
struct Till : ComponentOf<Till> {
  GY_COMPONENT_NAME("test_till")
  std::vector<int> paid;
  std::vector<std::string> events;
  static void handlers(Handlers<Till>& h) {
    h.on(msg::AddMoney, &Till::AddMoney);
    h.on(msg::analytics::Event, &Till::SendEvent);
  }
  void AddMoney(int m) { paid.push_back(m); }
  void SendEvent(std::string e) { events.push_back(std::move(e)); }
  int total() const {
    int t = 0;
    for (int p : paid) t += p;
    return t;
  }
};

struct WorldFixture : ::testing::Test {
  Scene scene;
  PhysicsWorld physics{scene};
  AudioSystem audio{scene, AudioBackend::Null};
  Renderer renderer{scene, nullptr};
  Till* till = nullptr;       // on the main camera
  Till* analytics = nullptr;  // on the object tagged "analit"

  void SetUp() override {
    SceneObject* cam = scene.create("Main Camera");
    cam->tag = tag::MainCamera;
    till = cam->add<Till>();
    SceneObject* an = scene.create("analytics");
    an->tag = tag::Analytics;
    analytics = an->add<Till>();
  }

  // Builds an object with `fill`, then creates its components (the loader's order).
  SceneObject* make(const std::string& name, const std::function<void(SceneObject&)>& fill, SceneObject* parent = nullptr) {
    scene.set_creation_suspended(true);
    SceneObject* o = scene.create(name, parent);
    fill(*o);
    scene.set_creation_suspended(false);
    scene.create_components(o);
    return o;
  }
  SceneObject* child(SceneObject& parent, const std::string& name, Vec3 at = Vec3(0)) {
    SceneObject* c = scene.create(name, &parent);
    c->set_local_position(at);
    return c;
  }
  // A solid box with a body, as a broken piece is.
  SceneObject* piece(SceneObject& parent, const std::string& name, Vec3 at) {
    SceneObject* p = child(parent, name, at);
    p->add<BoxCollider>();
    p->add<RigidBody>();
    return p;
  }
  void seconds(float s) { scene.run_frames(static_cast<int>(s * 60 + 0.5f), 1.0f / 60); }
  void frame() { scene.run_frames(1, 1.0f / 60); }
};

}  // namespace gy::test
