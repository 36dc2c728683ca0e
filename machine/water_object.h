#pragma once
// The float `water_object`: a spring-like lift. Below a band of `height` over the water surface it
// pushes the body it stands on (the rigid body of its top-most ancestor) upward, the harder the
// deeper it sits, less while that point rises and more while it sinks. The float finds its body
// when it is created and again at assembly; in the editor that body is kinematic and the lift
// does nothing.
#include "platform/core/component.h"

namespace gy {

class RigidBody;

struct water_object : ComponentOf<water_object> {
  GY_COMPONENT_NAME("water_object")
  float water_level = 0;    // height of the water surface, read when the float is created
  ObjRef water;             // the water (tagged "water"), found when the float is created
  float height = 0.5f;      // depth of the lift band
  float bounce_dump = 0.2f; // damping of the vertical motion [s]
  int objs_num = 1;         // the lift is shared by this many floats [Limit: 1..]

  float force_factor = 0;   // how deep in the band, 1 at the surface
  Vec3 action_point{0};
  Vec3 up_lift{0};
  ObjRef root_body;         // the object of the body lifted
  Vec3 tr_vel{0};           // the float's velocity
  Vec3 tr_prev_vel{0};      // and the position it was measured from
  bool measured = false;    // tr_prev_vel holds a position
  ObjRef t;                 // the float itself

  static void handlers(Handlers<water_object>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void fixed_update(float dt) override;

  void NewParent();
  RigidBody* body() const;
  // The depth factor of a float at height `y`: 1 at the surface, 0 at the top of the band.
  float depth_factor(float y) const { return 1.0f - (y - water_level) / height; }
};

// The extent of the world's water, on the object tagged "water" (whose height is the surface's):
// a round lake of `radius` about that object, from its surface down to the ground. Everywhere
// else is dry. Water without this component stretches without end.
struct water_volume : ComponentOf<water_volume> {
  GY_COMPONENT_NAME("water_volume")
  float radius = 0;  // world units; 0 or less: no bound

  void fields(FieldVisitor& f) override { f("radius", radius); }
};

// The height of the scene's water surface (the object tagged "water"), or nothing when the scene
// has no water.
bool water_surface(const Scene& scene, float* level);
// Whether the column of the world point `p` (whatever its height) lies within the water's extent.
bool water_covers(const SceneObject* water, Vec3 p);

}  // namespace gy
