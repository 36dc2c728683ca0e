#pragma once
// The game's world is left-handed with y up and z forward. All vector and quaternion algebra is the
// standard one (cross(right, up) == forward); only the renderer mirrors z when it builds its view.
// Euler angles are degrees, applied z, then x, then y about the world axes: q = qy * qx * qz.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace gy {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

// Rotation of `degrees` about `axis` (need not be unit length).
Quat angle_axis(float degrees, Vec3 axis);
// Euler degrees (x, y, z) to a rotation: z first, then x, then y, about world axes.
Quat euler(Vec3 degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3(x, y, z)); }
// The inverse of euler(): every angle in [0, 360).
Vec3 euler_angles(const Quat& q);
// An angle wrapped into [0, 360).
float wrap_degrees(float a);

inline Quat identity_quat() { return Quat(1, 0, 0, 0); }  // glm order: w, x, y, z
inline Vec3 rotate(const Quat& q, Vec3 v) { return q * v; }

// Smallest angle in degrees between two rotations.
float angle_between(const Quat& a, const Quat& b);

// A rotation whose forward (z) is `forward` and whose up is as close to `up` as possible.
Quat look_rotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

// A rigid pose with a scale, the transform of one scene object relative to its parent.
struct Pose {
  Vec3 position{0};
  Quat rotation = identity_quat();
  Vec3 scale{1};
  Vec3 transform_point(Vec3 p) const { return position + rotation * (scale * p); }
  Vec3 inverse_transform_point(Vec3 p) const { return (glm::inverse(rotation) * (p - position)) / scale; }
  Mat4 matrix() const;
};

}  // namespace gy
