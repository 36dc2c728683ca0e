#pragma once
// The OpenGL 3.3 core backend: sun shadow map, lit and unlit meshes, the sky, additive particles
// and line strips into a multisampled offscreen picture, then bloom and depth of field, and the
// result onto the window's back buffer.
#include <memory>

#include "platform/render/backend.h"

namespace gy {

// Null when the shaders cannot be built (the caller falls back to the null backend).
std::unique_ptr<RenderBackend> make_gl_backend(int msaa_samples);

}  // namespace gy
