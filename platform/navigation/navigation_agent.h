#pragma once
// A navigation agent walks its object over the navigation mesh towards a destination, steering
// round other agents. The object's position is the agent's foot point (plus `base_offset` up);
// the crowd writes it each frame and turns the object to face where it goes. An object moved by
// other code more than half a unit away from where the crowd put it is taken up at its new place.
//
// Destinations off the mesh or on a part of it the agent cannot walk to are not followed: the
// agent waits and path_status() is Unreachable until a reachable destination is given.
#include "platform/core/component.h"

namespace gy {

class NavigationWorld;

class NavigationAgent : public ComponentOf<NavigationAgent> {
 public:
  GY_COMPONENT_NAME("NavigationAgent")
  float speed = 3.5f;           // top speed, world units per second
  float acceleration = 8;       // world units per second squared
  float angular_speed = 360;    // how fast the object turns to face its way, degrees per second
  float radius = 0.4f;          // for avoidance, world units
  float height = 1.8f;          // world units
  float base_offset = 0;        // the object stands this far above the mesh, world units
  float stopping_distance = 0.2f;  // counts as arrived this near the destination, world units
  bool avoidance = true;        // steers round other agents

  void fields(FieldVisitor& f) override;

  enum class PathStatus { None, Complete, Unreachable };

  // Sends the agent on its way (unless stopped); false when the destination cannot be reached.
  bool set_destination(Vec3 destination);
  Vec3 destination() const { return destination_; }
  // Halts the agent where it is; its destination is kept for resume().
  void stop();
  void resume();
  bool is_stopped() const { return stopped_; }
  // Forgets the destination.
  void reset_path();
  bool has_path() const { return status_ == PathStatus::Complete; }
  PathStatus path_status() const { return status_; }
  // Straight-line distance left to the destination (0 without one).
  float remaining_distance() const;
  Vec3 velocity() const;
  // Sets the agent's current velocity (zero: it stands still this instant).
  void set_velocity(Vec3 v);
  // Puts the agent at a point of the mesh at once.
  void warp(Vec3 position);
  // Whether the agent stands on the mesh (false before the mesh exists or off it).
  bool on_mesh() const { return index_ >= 0; }
  // Takes new speed, acceleration, radius or avoidance settings.
  void apply_parameters();

  void on_create() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  friend class NavigationWorld;
  friend struct NavigationWorldImpl;
  void send_to_crowd();
  NavigationWorld* world_ = nullptr;
  int index_ = -1;  // in the crowd
  Vec3 destination_{0};
  Vec3 written_{0};  // where the crowd last put the object
  PathStatus status_ = PathStatus::None;
  bool stopped_ = false;
  bool has_destination_ = false;
};

}  // namespace gy
