#pragma once
// A rigid body. It makes its object, and every collider below it whose nearest body it is, one
// simulated solid: the colliders form one compound shape, the mass is the `mass` field (not the
// volume), the inertia and the automatic centre of mass come from the compound.
//
// The configured fields may be written at any time; the world applies them before the next
// physics step (and before the next query). Forces accumulate until the next step.
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace gy {

class PhysicsWorld;

class RigidBody : public ComponentOf<RigidBody> {
 public:
  GY_COMPONENT_NAME("RigidBody")

  float mass = 1;                    // [kg], at least 1e-4
  float drag = 0;                    // linear damping [1/s]
  float angular_drag = 0.05f;        // angular damping [1/s]
  bool use_gravity = true;
  bool is_kinematic = false;         // moved by its object's pose, pushes others, is not pushed
  bool interpolate = false;          // show poses smoothed between physics steps
  float max_angular_velocity = 7;    // [rad/s]
  int constraints = kFreezeNone;     // RigidbodyConstraints flags, world axes
  bool auto_center_of_mass = true;   // centre of mass from the colliders
  Vec3 center_of_mass{0};            // object space; used when auto_center_of_mass is false

  void fields(FieldVisitor& f) override;
  ~RigidBody() override;

  // Velocities are world space [units/s, rad/s].
  Vec3 velocity() const;
  void set_velocity(Vec3 v);
  Vec3 angular_velocity() const;
  void set_angular_velocity(Vec3 w);
  // Velocity of the body's material at a world point.
  Vec3 point_velocity(Vec3 world_point) const;

  Vec3 world_center_of_mass() const;
  // Principal moments of inertia [kg units^2].
  Vec3 inertia_tensor() const;
  void set_center_of_mass(Vec3 object_space);  // also turns auto_center_of_mass off
  void reset_center_of_mass();

  // Pose of the body (its object's world pose).
  Vec3 position() const;
  Quat rotation() const;
  // Moves the object; a kinematic body sweeps there in the next step, pushing what is in the way.
  void move_position(Vec3 p);
  void move_rotation(Quat q);

  void wake_up();
  void sleep();
  bool is_sleeping() const;

  void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
  void add_relative_force(Vec3 force, ForceMode mode = ForceMode::Force);  // in the body's frame
  void add_force_at_position(Vec3 force, Vec3 world_point, ForceMode mode = ForceMode::Force);
  void add_torque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void add_relative_torque(Vec3 torque, ForceMode mode = ForceMode::Force);  // in the body's frame
  // A push away from `center` along (centre of mass - (center - (0, upwards_modifier, 0))), of
  // `force` times (1 - distance / radius) where the distance is from `center` to the body's
  // centre of mass. Bodies at or beyond `radius` get nothing; radius 0 means no fall-off.
  void add_explosion_force(float force, Vec3 center, float radius, float upwards_modifier = 0,
                           ForceMode mode = ForceMode::Force);

  // True once the world simulates this body.
  bool in_world() const;
  PhysicsWorld* world() const;

  // What the next step will apply; the world reads and clears it.
  struct Explosion {
    float force;
    Vec3 center;
    float radius;
    float upwards;
    ForceMode mode;
  };
  struct Pending {
    glm::dvec3 force{0}, force_at{0}, moment{0};        // central force; forces at points and their moment about the origin
    glm::dvec3 torque{0}, angular_acceleration{0};
    glm::dvec3 impulse{0}, impulse_at{0}, impulse_moment{0};
    glm::dvec3 angular_impulse{0};
    glm::dvec3 velocity_change{0}, angular_velocity_change{0};
    std::vector<Explosion> explosions;
    std::optional<Vec3> velocity, angular_velocity;
    bool wake = false, sleep = false;
    bool any = false;
  };
  Pending& pending() { return pending_.v; }

 private:
  friend class physics_detail::Impl;
  physics_detail::Fresh<Pending> pending_;
  physics_detail::Fresh<physics_detail::BodyRec*> rec_;
};

}  // namespace gy
