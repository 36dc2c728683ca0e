/*
 * Resolves a light's direction, falling back to +Z without an object.
 */
#include "platform/render/light.h"

#include "platform/core/scene_object.h"

namespace gy {

Vec3 Light::direction() const { return object() ? obj().forward() : Vec3(0, 0, 1); }

}  // namespace gy
