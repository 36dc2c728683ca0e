#pragma once
// The water screw `water_screw`: while its screw "owheel" is under water, "go" and "go_back" push
// the body it stands on (the rigid body of its top-most ancestor) along the machine's forward or
// back, at the screw; "turnleft" and "turnright" push the screw sideways so that the machine turns
// about its middle, like a swung outboard motor. However the block is placed, forward is the
// machine's forward, so a boat moves the way the player expects at the first try. The screw
// spins while it drives; it stays part of the block (it has no body of its own). In the water it
// also resists being pushed sideways, as a skeg does: a boat pushed from behind would otherwise
// turn round its own drag.
#include "platform/core/component.h"

namespace gy {

class RigidBody;

struct water_screw : ComponentOf<water_screw> {
  GY_COMPONENT_NAME("water_screw")
  float force = 60;       // thrust [N]
  float turn_share = 0.5f; // sideways push while turning, as a share of the thrust
  float keel = 1;         // sideways water resistance at the screw, per second: keeps the course
  float reach = 0.5f;     // how far below its centre the blades reach: it drives once they dip in
  float speed = 720;      // spin of the screw while it drives [deg/s]

  ObjRef root_transform;  // the root object, whose forward is the machine's
  ObjRef root_body;       // the object of the body pushed, set at assembly
  ObjRef owheel;          // the screw
  bool game = false;
  int drive = 0;          // +1 forward, -1 back
  int turn = 0;           // +1 right, -1 left
  float water_level = 0;
  bool has_water = false;
  ObjRef water;           // the water (tagged "water")

  static void handlers(Handlers<water_screw>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void fixed_update(float dt) override;
  void update(float dt) override;

  void NewParent();
  void go(bool on);
  void go_back(bool on);
  void turnleft(bool on);
  void turnright(bool on);

  RigidBody* body() const;
  // Whether the screw's blades are in the water.
  bool in_water() const;
  // The push for this tick (world space), at the screw.
  Vec3 thrust() const;
};

}  // namespace gy
