#pragma once
// Turning the edited machine into a driven one. In the editor a machine is a still tree of scene
// objects below the root object; at the switch into play `assemble_machine` runs the steps that
// make it a set of rigid bodies joined by joints: every block answers "NewParent" on its own
// (drive blocks detach their moving parts and hinge them to the body they stand on), the
// mechanisms add their extra fixed joints, the anchors go, and the moving parts of different
// mechanisms stop colliding with one another.
#include <vector>

#include "platform/core/component.h"

namespace gy {

class RigidBody;
class PhysicsWorld;
class Scene;

// What the assembly needs of a six-axis mechanism block (its moving part and whether it is a
// wheel). The mechanism kinds implement it; a machine without them skips those steps.
class Mechanism {
 public:
  virtual ~Mechanism() = default;
  // The moving part's object once it has been detached (it carries the moving body), or null.
  virtual SceneObject* moving_part() const = 0;
  virtual bool is_wheel_mechanism() const = 0;
  // The object of the body the block stands on (set at assembly), or null.
  virtual SceneObject* stands_on() const { return nullptr; }
};

// The layer of the anchors ("joint" objects with a trigger): it meets no other layer, so the
// thousands of anchors of a big machine cost no contact test against the terrain each tick. Rays
// and overlap queries still find them (picking, the preview's place, the extra fixed joints),
// and the preview's tester never counted them.
inline constexpr int kAnchorLayer = 9;
// The layer of the pieces a destroyed block breaks into: they meet the ground and the scenery but
// not the machine nor one another, so they neither knock its loose blocks about nor pile up.
inline constexpr int kDebrisLayer = 11;
// The anchor layer meets nothing in this physics world; the debris layer meets neither the
// default layer (the machine's) nor itself.
void separate_anchor_layer(PhysicsWorld& physics);
// Every anchor of the scene's templates and objects goes on the anchor layer.
void put_anchors_on_their_layer(Scene& scene);

// The rigid body of an object's top-most ancestor.
RigidBody* top_body(const SceneObject& o);

// Runs the assembly below `root` (the root object, its body already released). `camera_rig` gets
// "StartGame". Returns the mechanisms it collected, in hierarchy order.
std::vector<Mechanism*> assemble_machine(SceneObject& root, SceneObject* camera_rig);

// Step 4 for one mechanism: fixed joints from its moving part to the moving parts of the other
// rigid mechanisms (of `mechanisms`) that its anchors touch, so two arms bridged by blocks move
// as one.
void add_extra_fixed_joints(Mechanism& m, const std::vector<Mechanism*>& mechanisms);

}  // namespace gy
