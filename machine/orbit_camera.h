#pragma once
// The camera rig. The rig follows its target; its rotation is the view direction and its child
// "camera" sits at the local position `dist`, so dist.z is the viewing distance. The camera
// should look back at the rig (local rotation (0, 180, 0) in the scene), so that it looks at the
// target from `dist.z` units away; with that, a negative angle.x puts the camera above the target.
//
// Editor mode, and play with the follow camera off: orbit. One finger drags the view round,
// two fingers pinch to zoom, the right mouse button drags and the wheel zooms; input is ignored
// while the editor panel's press guard is down or an on-screen control is held (`can_orbit`),
// and the view is nudged up when the camera moves toward the ground.
// Play with the follow camera on: no input; the rig turns smoothly to look along the machine's
// travel, the camera 30 units out.
//
// Screen movement is in pixels with y up (the Input's convention): a finger moving up the screen
// turns angle.x up by speed_rot / 2 degrees a pixel.
#include "platform/core/component.h"

namespace gy {

struct orbit_camera : ComponentOf<orbit_camera> {
  GY_COMPONENT_NAME("orbit_camera")
  ObjRef target;                 // what the rig follows; default the object tagged "Player"
  ObjRef cam;                    // the camera; default the child "camera"
  float speed = 20;              // follow factor per frame tick (>= 1 snaps); 1 once play starts
  Vec3 dist{0, 1, 10};           // camera local position; z the viewing distance [units]
  float min_dist = 3;            // bounds of dist.z [units]
  float max_dist = 20;
  Vec3 angle{-25, 35, 0};        // rig rotation, Euler degrees
  float min_angle = -40;         // bounds of angle.x [degrees]
  float max_angle = 80;
  float speed_rot = 0.4f;        // degrees per pixel of mouse movement (half that for a finger)
  float zoom_speed = 1;          // pinch zoom rate [units per second]
  bool can = true;               // input allowed
  bool can_down = true;          // downward orbit allowed (mouse only)
  bool orbit = true;             // orbit mode active
  bool need_folow = true;        // follow camera wanted; set by "AutoCame"
  bool game_start = false;       // play has started
  float folow_rot_speed = 2;     // turn rate of the follow camera [per second]
  // Added to the travel direction before turning. The camera sits along the rig's forward, so an
  // upward tilt puts it above the machine, looking down at it.
  Vec3 correct_folov_direction{0, 0.35f, 0};
  float first_dist = 0;          // finger distance of the previous two-finger frame [pixels]
  Vec3 prev_pos{0};              // camera position of the previous frame tick
  Vec3 move_dir{0};              // the camera's velocity [units per second]
  Vec3 prev_target_pos{0};       // target position of the previous frame tick
  Vec3 target_speed{0};          // the negated target velocity [units per second]
  int fingers_num = 0;           // on-screen controls held (see can_orbit)
  ObjRef constructor_gui;        // the editor panel; default the object tagged "constructor"

  static void handlers(Handlers<orbit_camera>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void start() override;
  void update(float dt) override;

  // Messages.
  void StartGame();
  void NewTarget(SceneObject* t) { target = t; }
  void GetTarget();
  void AutoCame(bool on) { need_folow = on; }
  // The on-screen controls: false when one is pressed, true when it is let go.
  void can_orbit(bool c);

 private:
  void find_defaults();
  void orbit_step(float dt);
  void take_input(float dt);
  void nudge_from_ground();
  void keep_above_ground();
  void follow_step(float dt);
  bool was_pinching_ = false;  // the previous frame tick had a two-finger pinch
};

// Whether a ray from `origin` along the unit `direction` hits a surface within `length`; fills
// the surface normal. Casts into the scene's physics world (triggers are not ground).
bool camera_ground_ray(const Scene& scene, Vec3 origin, Vec3 direction, float length, Vec3& normal);

// The height of the scenery under a point (the first static surface straight below it, from well
// above it), false where there is none. The machine and other bodies are not ground.
bool camera_ground_height(const Scene& scene, Vec3 point, float& height);

// How far above the ground the orbiting camera always stays [units].
inline constexpr float kGroundClearance = 0.5f;

}  // namespace gy
