#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace gy {

Quat angle_axis(float degrees, Vec3 axis) {
  const float len = glm::length(axis);
  if (len <= 0) return identity_quat();
  return glm::angleAxis(degrees * kDeg2Rad, axis / len);
}

Quat euler(Vec3 d) {
  return angle_axis(d.y, {0, 1, 0}) * angle_axis(d.x, {1, 0, 0}) * angle_axis(d.z, {0, 0, 1});
}

float wrap_degrees(float a) {
  float r = std::fmod(a, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 euler_angles(const Quat& qin) {
  // R = Ry * Rx * Rz. With c = cos, s = sin:
  //   R[2][1] (row 1, col 2 in glm's column-major m[col][row]) = -sin(x)
  const glm::mat3 m = glm::mat3_cast(glm::normalize(qin));
  // glm: m[col][row]
  const float r12 = m[2][1];  // row 1, col 2
  float x = std::asin(std::clamp(-r12, -1.0f, 1.0f));
  float y, z;
  if (std::fabs(r12) < 0.999999f) {
    y = std::atan2(m[2][0], m[2][2]);  // r02, r22
    z = std::atan2(m[0][1], m[1][1]);  // r10, r11
  } else {
    // Gimbal lock: x is +-90 degrees; fold z into y.
    z = 0;
    y = std::atan2(-m[0][2], m[0][0]);  // -r20, r00
  }
  return {wrap_degrees(x * kRad2Deg), wrap_degrees(y * kRad2Deg), wrap_degrees(z * kRad2Deg)};
}

float angle_between(const Quat& a, const Quat& b) {
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

Quat look_rotation(Vec3 forward, Vec3 up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return identity_quat();
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: local x, y, z in world
  return glm::normalize(glm::quat_cast(m));
}

Mat4 Pose::matrix() const {
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1);
  return m;
}

}  // namespace gy
