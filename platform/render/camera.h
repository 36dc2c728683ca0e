#pragma once
// A camera. The main camera (the one the picture is drawn from) is the first active camera that
// is flagged `main` or whose object is tagged "MainCamera"; failing that, the first active one.
//
// The world is left-handed (x right, y up, z forward); GL's view space is right-handed and looks
// down -z. The view matrix is therefore the inverse of the camera's rigid pose followed by a
// mirror of z, and nothing else in the game converts handedness.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace gy {

class Scene;

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // unit length
};

struct Camera : ComponentOf<Camera> {
  GY_COMPONENT_NAME("Camera")

  float field_of_view = 60;  // vertical, degrees
  float near_clip = 0.3f;
  float far_clip = 1000;
  Color clear_color{0.55f, 0.75f, 0.95f, 1};  // used when clear_sky is off
  bool clear_sky = true;     // draw the sky behind everything
  bool main = false;

  void fields(FieldVisitor& f) override {
    f("field_of_view", field_of_view);
    f("near", near_clip);
    f("far", far_clip);
    f("clear_color", clear_color);
    f("clear_sky", clear_sky);
    f("main", main);
  }

  bool is_main() const;
  Mat4 view_matrix() const;
  Mat4 projection_matrix(float aspect) const;
  // A pixel (origin top-left, y down, as the window reports pointer positions) to a world ray.
  Ray screen_point_to_ray(Vec2 pixel, int width, int height) const;
  // A world point to a pixel (origin top-left); z is the distance in front of the camera
  // (negative behind it).
  Vec3 world_to_screen_point(Vec3 world, int width, int height) const;

  // The main camera of a scene by the rule above, or null.
  static Camera* main_of(const Scene& scene);
};

// Mirrors z after the inverse of the camera's position and rotation (scale is ignored).
Mat4 view_matrix_for(Vec3 position, Quat rotation);
Mat4 perspective_for(float fov_degrees, float aspect, float near_clip, float far_clip);

}  // namespace gy
