#pragma once
// What the drive blocks share (the hinge blocks `wheel` and `rull`, and the jointed mechanisms):
// their assembly fields, finding their parts, the facing rules, detaching the moving part at the
// start of play, the hinge to the body below, the motor, and losing support.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"

namespace gy {

class Collider;
class HingeJoint;
class Joint;
class RigidBody;

// The fields every drive block has for the assembly.
struct DriveBlockState {
  ObjRef root_transform;  // the root object (tag "Player"), found when the block is created
  ObjRef real_parent;     // the block it was placed on, when "NewParent" reached it
  ObjRef root_body;       // the object of the rigid body it stands on
  bool game = false;      // assembled; nothing runs before
};

// A hinge block's limits, as its template sets them.
struct HingeLimits {
  bool use_limits = false;
  float min_limit = 0, max_limit = 0;
  void limit(HingeJoint& h) const;  // hands them to the hinge
};

struct HingeMotorState {
  float target = 0;  // [deg/s]
  float force = 0;
};

// A direct child by name (a block's "owheel", "Cube", "spr"), or null.
SceneObject* find_child(SceneObject& o, std::string_view name);

// Writes a line to the game's log, if the scene has services.
void log_line(const Component& c, const std::string& line);

// The facing rule of hinges and mechanisms: the world direction `d` of the block's facing axis
// names the side it faces ("left", "right", "fwd", "back", "up", "down"); the later tests win
// (x, then z, then y), and a direction near none of them leaves `facing` as it was. With
// `need_invert` the right, back and down sides read as their opposites, so a mechanism turns the
// same way whichever side of the machine it faces.
void detect_facing(Vec3 d, std::string& facing, bool need_invert = false);

// The start of play for a block with a moving part "owheel": remembers the block it stood on and
// the body below it, moves the block under the root object, and takes the moving part out of the
// tree with a rigid body of its own. Returns the part, or null when the block has none (a
// template fault: nothing to assemble).
SceneObject* detach_moving_part(SceneObject& block, DriveBlockState& s);

// The colliders of an object and everything below it.
std::vector<Collider*> colliders_below(SceneObject& o);

// A hinge block's own housing (the colliders on the block's object) stops touching what its
// moving part carries (`carried`, taken before the parts mounted on it left the tree): a steering
// knuckle would otherwise rub its tyre on its own base and stop short of its limit.
void clear_of_housing(SceneObject& block, const std::vector<Collider*>& carried);

// The hinge from the moving part to the body the block stands on, about `axis` of the part's
// frame through its centre, with the motor on.
HingeJoint* add_hinge(SceneObject& part, const DriveBlockState& s, Vec3 axis, HingeMotorState motor);
// The same to another body `to` (a second moving part hinged to the first).
HingeJoint* add_hinge(SceneObject& part, SceneObject* to, Vec3 axis, HingeMotorState motor);

// Hands the motor state to the hinge (each frame tick in play).
void apply_motor(HingeJoint* h, const HingeMotorState& m);

// The hinge on a moving part, or null.
HingeJoint* hinge_of(const ObjRef& moving);

// The frame tick of a hinge block in play: the motor state to its hinge, then the loss of
// support.
void hinge_block_tick(Component& c, DriveBlockState& s, const ObjRef& moving, const HingeMotorState& m);

// Loss of support, each frame tick in play: a block without its moving body or without the block
// it stood on goes; its moving part falls free as debris. Returns whether the block went.
bool lost_support(Component& c, DriveBlockState& s, const ObjRef& moving, Joint* joint);

}  // namespace gy
