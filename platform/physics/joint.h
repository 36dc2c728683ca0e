#pragma once
// The base of the joint components. A joint lives on the object of its own rigid body ("this
// body") and ties it to `connected_body` (an object carrying another rigid body) or, when that is
// empty, to the world. Anchor and axes are in this object's space; the connected side is fixed
// where it stands when the joint is made, so the joint starts at rest.
//
// Joint space: angles, limits and targets describe the connected body's joint frame as seen from
// this body's joint frame. A six-axis target rotation of +30 degrees about x therefore turns THIS
// body by -30 degrees about its primary axis relative to the connected body.
//
// A joint breaks when the force it carries exceeds break_force [N] or the torque about its anchor
// exceeds break_torque [N units]; the joint is then removed and the components of its object get
// on_joint_break(force) after the step.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/fields.h"
#include "platform/physics/physics_types.h"

class btTypedConstraint;
class btRigidBody;
class btTransform;

namespace gy {

class PhysicsWorld;

class Joint : public Component {
 public:
  ObjRef connected_body;                 // object with the other rigid body; empty: the world
  Vec3 anchor{0};                        // this object's space
  Vec3 axis{1, 0, 0};                    // this object's space
  bool auto_configure_connected_anchor = true;
  Vec3 connected_anchor{0};              // connected object's space (world when connected to the world)
  bool enable_collision = false;         // collisions between the two bodies
  float break_force = kInfinity;
  float break_torque = kInfinity;

  void fields(FieldVisitor& f) override;
  ~Joint() override;

  // True while the world simulates the joint.
  bool is_active() const;
  bool is_broken() const { return broken_.v; }
  // Force and torque the joint applied to this body in the last step [N, N units].
  Vec3 current_force() const;
  Vec3 current_torque() const;
  PhysicsWorld* world() const;

  // ---- for the world ----
  // The joint frame's axes in this object's space.
  virtual Quat frame_rotation() const = 0;
  virtual Vec3 secondary() const { return Vec3(0); }
  // Makes the constraint; frames are relative to the two bodies' centres of mass.
  virtual std::unique_ptr<btTypedConstraint> create(btRigidBody& a, btRigidBody& b, const btTransform& frame_a,
                                                   const btTransform& frame_b) = 0;
  // Applies the settings that may change every step (motors, drives, targets); `fresh` when the
  // constraint was just made. Returns true when something changed, so the bodies are woken.
  virtual bool apply(btTypedConstraint& c, float dt, bool fresh) = 0;

 protected:
  Joint() = default;
  btTypedConstraint* constraint() const;

 private:
  friend class physics_detail::Impl;
  physics_detail::Fresh<physics_detail::JointRec*> rec_;
  physics_detail::Fresh<bool> broken_;
};

template <class Derived>
using JointOf = ComponentOf<Derived, Joint>;

}  // namespace gy
