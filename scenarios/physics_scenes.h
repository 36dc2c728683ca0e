#pragma once
// Physics scenes described once as data and built from that description, so a benchmark can
// build the very same scene through the engine's physics layer and directly on Bullet:
//   the box stack  Bullet's own benchmark scene of 3,008 boxes, 47 layers of 8 x 8, on a slab;
//   the jointed field  20 machines of a chassis and two wheels, every body five boxes, driven
//                  hinges, sprung six-axis suspension, the chassis coupled in a train;
//   a jointed plate  N blocks in a square, each its own body, fixed to its neighbours.
#include <vector>

#include "platform/core/scene.h"

namespace gy::scenarios {

struct BoxPart {
  Vec3 position{0};  // in the body's space
  Quat rotation = identity_quat();
  Vec3 size{1};
};

struct BodyLayout {
  Vec3 position{0};
  float mass = 0;  // 0: static scenery
  std::vector<BoxPart> parts;
  float max_angular_velocity = 20;
};

// Joints between two bodies of the list, `b` < 0 meaning the world. Frames sit at body a's origin
// with a's axes, the six-axis joints' primary axis along x and secondary along y.
struct HingeLayout {
  int a = 0, b = -1;
  Vec3 axis{1, 0, 0};
  float motor_speed = 0;  // [degrees/s]
  float motor_force = 0;
};

enum class Axis { Locked, Limited, Free };

struct SixAxisLayout {
  int a = 0, b = -1;
  Axis linear[3] = {Axis::Locked, Axis::Locked, Axis::Locked};
  Axis angular[3] = {Axis::Locked, Axis::Locked, Axis::Locked};
  float linear_limit = 0;
  float spring = 0, damper = 0;  // of the linear limit
};

struct FixedLayout {
  int a = 0, b = -1;
};

struct PhysicsScene {
  std::vector<BodyLayout> bodies;
  std::vector<HingeLayout> hinges;
  std::vector<SixAxisLayout> six_axis;
  std::vector<FixedLayout> fixed;
};

PhysicsScene box_stack();
PhysicsScene jointed_field();
// `blocks` unit blocks on a square grid just above the ground, neighbours fixed together.
PhysicsScene jointed_plate(int blocks);

// Builds the scene from its description with the engine's components: one object per body with
// a child per box part (a body of one part keeps its collider on the body's own object), static
// bodies as plain colliders. Returns the bodies' objects in order.
std::vector<SceneObject*> build(Scene& scene, const PhysicsScene& layout);

}  // namespace gy::scenarios
