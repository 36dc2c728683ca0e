/*
 * Lists the component types of the rendering module and hands each to register_component with the
 * caller's registry. A new rendering component needs its header and a line here, or this function
 * will not make it known to that registry.
 */
#include "platform/render/register.h"

#include "platform/core/component.h"
#include "platform/render/animation.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"

namespace gy {

void register_render_components(ComponentRegistry& r) {
  register_component<MeshFilter>(r);
  register_component<MeshRenderer>(r);
  register_component<Light>(r);
  register_component<Camera>(r);
  register_component<LineRenderer>(r);
  register_component<ParticleSystem>(r);
  register_component<Animation>(r);
  register_component<Animator>(r);
}

}  // namespace gy
