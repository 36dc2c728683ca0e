#pragma once
// The engine sound of a mechanism's moving part: a looping engine clip that plays while the part
// turns faster than a twentieth of its top speed, its pitch rising with the speed (2.3 at full).
#include "platform/core/component.h"

namespace gy {

struct AudioSource;
class RigidBody;

struct motor_sound : ComponentOf<motor_sound> {
  GY_COMPONENT_NAME("motor_sound")
  static constexpr float kPitchPerPercent = 0.023f;
  static constexpr float kMinPitch = 0.1f, kMaxPitch = 2.9f;
  static constexpr float kStartPercent = 5;  // the part turns faster than this share of its top speed

  AudioSource* aud = nullptr;
  RigidBody* body = nullptr;
  float max_speed = 0;         // [rad/s] the mechanism's top angular speed
  float speed_in_procent = 0;  // max_speed / 100
  float pitch = 0;             // the last pitch set

  static void handlers(Handlers<motor_sound>& h);
  void GetSound(float top_speed);
  void update(float dt) override;
  // The pitch for an angular speed w [rad/s], and whether the engine sounds at it.
  float pitch_at(float w) const;
  bool sounds_at(float w) const { return w > speed_in_procent * kStartPercent; }
};

}  // namespace gy
