/*
 * Turns a camera's pose and lens settings into view and projection matrices, uses their product to
 * convert between window pixels and world space, and finds the scene's main camera by a
 * depth-first walk. Pixel y runs down while clip y runs up, so both conversions flip it.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene.h"

namespace gy {

Mat4 view_matrix_for(Vec3 position, Quat rotation) {
  Mat4 rigid = glm::mat4_cast(glm::normalize(rotation));
  rigid[3] = Vec4(position, 1);
  Mat4 mirror(1.0f);
  mirror[2][2] = -1;
  // A point 5 ahead of an unrotated camera at the origin ends at z -5, the side glm::perspective
  // looks towards.
  return mirror * glm::inverse(rigid);
}

Mat4 perspective_for(float fov, float aspect, float n, float f) {
  return glm::perspective(glm::radians(glm::clamp(fov, 1.0f, 179.0f)), aspect > 0 ? aspect : 1.0f, n, f);
}

bool Camera::is_main() const { return main || (object() && obj().tag == "MainCamera"); }

Mat4 Camera::view_matrix() const {
  if (!object()) return Mat4(1);
  return view_matrix_for(obj().position(), obj().rotation());
}

Mat4 Camera::projection_matrix(float aspect) const { return perspective_for(field_of_view, aspect, near_clip, far_clip); }

Ray Camera::screen_point_to_ray(Vec2 pixel, int width, int height) const {
  Ray r;
  if (!object() || width <= 0 || height <= 0) return r;
  const Mat4 inv = glm::inverse(projection_matrix(static_cast<float>(width) / height) * view_matrix());
  // For an 800 pixel width, x 0, 400 and 800 become -1, 0 and 1.
  const float x = pixel.x / width * 2 - 1, y = 1 - pixel.y / height * 2;
  const Vec4 a = inv * Vec4(x, y, -1, 1), b = inv * Vec4(x, y, 1, 1);
  // The ray starts on the near plane, not at the camera's position.
  r.origin = Vec3(a) / a.w;
  r.direction = glm::normalize(Vec3(b) / b.w - r.origin);
  return r;
}

Vec3 Camera::world_to_screen_point(Vec3 world, int width, int height) const {
  if (!object()) return Vec3(0);
  const Vec4 clip = projection_matrix(static_cast<float>(width) / std::max(height, 1)) * view_matrix() * Vec4(world, 1);
  const float depth = glm::dot(world - obj().position(), obj().forward());
  // Level with the camera w is near zero, so the division is skipped.
  if (std::abs(clip.w) < 1e-8f) return Vec3(0, 0, depth);
  const Vec3 ndc = Vec3(clip) / clip.w;
  return Vec3((ndc.x + 1) * 0.5f * width, (1 - ndc.y) * 0.5f * height, depth);
}

Camera* Camera::main_of(const Scene& scene) {
  Camera* first = nullptr;
  Camera* found = nullptr;
  auto walk = [&](auto&& self, SceneObject* o) -> bool {
    // An inactive object hides its whole subtree.
    if (!o->active_self()) return false;
    for (auto& c : o->components())
      if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && !cam->dead_ && cam->enabled) {
        if (!first) first = cam;
        if (cam->is_main()) {
          found = cam;
          return true;
        }
      }
    for (auto& ch : o->children())
      if (self(self, ch.get())) return true;
    return false;
  };
  for (auto& r : scene.roots())
    if (walk(walk, r.get())) break;
  return found ? found : first;
}

}  // namespace gy
