#pragma once
// An archer's arrow: flies straight at where the machine was when it was loosed, sticks in the
// first thing it touches (hurting it by 1 when that is a block) and vanishes 3 s later. An arrow
// that touches nothing is gone after its flight time.
#include "platform/core/component.h"

namespace gy {

class RigidBody;
class Collider;
struct AudioSource;

struct strela : ComponentOf<strela> {
  GY_COMPONENT_NAME("strela")
  ObjRef player;
  Vec3 direct{0, 0, 1};
  bool col = true;        // still flying
  float speed = 30;       // world units per second
  float flight_time = 8;  // seconds before a miss is cleared away
  RigidBody* body = nullptr;
  Collider* collid = nullptr;
  AudioSource* aud = nullptr;

  void fields(FieldVisitor& f) override {
    f("speed", speed);
    f("flight_time", flight_time);
  }
  void on_create() override;
  void update(float dt) override;
  void on_trigger_enter(SceneObject* other) override;

 private:
  float age_ = 0;
};

}  // namespace gy
