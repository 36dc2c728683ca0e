#pragma once
// An explosion: the effect object that rockets, shells and bombs leave where they burst. When it
// is made it throws every rigid body within `radius` away from its centre, harder the nearer the
// body is; its particles and its boom come with its template, and it removes itself after `life`
// seconds, when they are over. It deals no damage: whoever burst decides what was hit.
#include "platform/core/component.h"

namespace gy {

class Scene;

// The push of an explosion on its own: every rigid body with a collider within `radius` of
// `center` gets an explosion force of `force` (Force mode, over one physics step), lifted by
// `upwards` units below the centre so things fly up as well as out. Kinematic bodies stay put.
// Returns how many bodies were pushed.
int push_away(Scene& scene, Vec3 center, float force, float radius, float upwards = 0);

struct explosion : ComponentOf<explosion> {
  GY_COMPONENT_NAME("explosion")
  float force = 500;    // explosion force [N] at the centre, falling to 0 at `radius`
  float radius = 5;     // [units]
  float upwards = 1;    // [units] the push's centre sits this far below the explosion
  float life = 3;       // [s] until the effect object is removed; 0 keeps it

  void fields(FieldVisitor& f) override {
    f("force", force);
    f("radius", radius);
    f("upwards", upwards);
    f("life", life);
  }
  void on_create() override;
};

}  // namespace gy
