#pragma once
// The six-axis mechanism `conf_joint_rull`: one block component that, as its template configures
// it, is a servo hinge (an arm, a knuckle, a lifting arm), a driven wheel, a piston or a sprung
// suspension. At the start of play its moving part "owheel" leaves the tree with a body of its own
// and a six-axis joint to the body the block stands on. The controls only set flags; every frame
// tick the mechanism moves a target angle (a travel for a piston) and the joint's drive pulls the
// part after it, so an arm holds where it was left. In torque mode it pushes the part instead.
//
// Which way the block faces decides the sign of the target's rate (`invert`, from the world
// direction of `face_axis` a second after the block is made).
#include <string>
#include <string_view>

#include "machine/assembly.h"
#include "machine/drive_block.h"
#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace gy {

class AudioSource;
class ConfigurableJoint;
class ParticleSystem;
class RigidBody;

struct conf_joint_rull : ComponentOf<conf_joint_rull>, DriveBlockState, Mechanism {
  GY_COMPONENT_NAME("conf_joint_rull")

  // ---- configured ----
  float new_mass = 1;
  float speed = 50;     // [deg/s], [units/s] as a piston
  float ang_speed = 7;  // [rad/s]
  Vec3 axies{1, 0, 0};  // the joint's primary axis in the moving part's frame
  bool is_spring = false;
  float spring_st = 2000, spring_damp = 20, spring_dist = 0.01f;
  bool is_linear = false;
  float linear_spring = kInfinity, linear_dump = kInfinity, linear_maxforce = kInfinity;
  float linear_limit = 3.9f;
  bool use_limit = false;
  float min_limit_limit = 0, min_limit_bounse = 0, min_limit_distanse = kInfinity;
  float max_limit_limit = 0, max_limit_bounse = 0, max_limit_distanse = kInfinity;
  float pos_spring = kInfinity, pos_damp = kInfinity, max_force = kInfinity;
  float inf = kInfinity;  // spring and damper of the hinge's limit springs
  // The force [N] at which the joint gives way and the moving part falls off (a `joint_br` on
  // the part tells the root how hard it was loaded); never by default.
  float break_force = kInfinity;
  bool need_invert = false;
  bool is_fun = false;
  bool is_wheel = false;
  float auto_rul_speed = 1;
  bool torque = false;
  bool anti_roll_bar = false;
  float anti_roll_forse = 100;
  bool doing = false;
  float doing_time = 0, delay_time = 0;
  Vec3 face_axis{0, 0, 1};  // the block's direction whose world direction names its facing
  int layer = 1 << 10;      // what the skid test counts as ground

  // ---- run-time ----
  std::string invert = "left";
  float angle = 0;  // the target [deg], or [units] as a piston
  float temp_speed = 0;
  Quat rot = identity_quat();
  bool going = false, going_back = false;
  bool custon_control = false;
  bool auto_rull = false;
  bool delay = false, can_do = true;
  float cur_sec = 0;
  float radius = 0;
  float slip_force = 0, slide_slip_force = 0;
  bool grounded = false;

  ObjRef owheel;  // the moving part, once detached
  ObjRef spr;     // the coil of a spring-mode block
  Vec3 spr_scale{1};

  ConfigurableJoint* joint() const;
  RigidBody* body() const;
  // The joint's present angle about its primary axis [deg] or travel along it [units].
  float reached() const;
  // "spring", "piston", "torque", "wheel" or "hinge", as the template configures it.
  const char* mode() const;

  static void handlers(Handlers<conf_joint_rull>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void update(float dt) override;
  void fixed_update(float dt) override;

  SceneObject* moving_part() const override { return owheel.get(); }
  bool is_wheel_mechanism() const override { return is_wheel; }
  SceneObject* stands_on() const override { return root_body.get(); }

  void detect_facing();
  void NewParent();
  void AwakeBody();
  void NewConnectedBody(SceneObject* body);
  void go(bool on);
  void go_back(bool on);
  void turnleft(bool on);
  void turnright(bool on);
  void fun_up(bool on);
  void fun_down(bool on);
  void custom(bool on);
  void custom_go(int v);
  void SendDelay(Vec2 pause_work);

  // One frame tick's move of the target (public for the tests of the rule).
  void move_target(float dt);

 private:
  Routine facing_later();
  void measure_radius();
  void configure(ConfigurableJoint& j) const;
  void skid(float dt);
  void stop_skid();
  void cycle(float dt);
  // Sets the flag for a pressed control; a release clears it and starts a pause.
  void press(bool& flag, bool on);
};

}  // namespace gy
