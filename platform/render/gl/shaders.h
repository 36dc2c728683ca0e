/*
 * Declares the shader texts for code that compiles them; extern is needed because a const pointer
 * at namespace scope would otherwise be private to each source file that includes this.
 */
#pragma once
// GLSL 3.30 sources of the backend's programs.

namespace gy::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kUnlitFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kDynamicVertex;
extern const char* const kDynamicFragment;
extern const char* const kFullscreenVertex;
extern const char* const kSkyFragment;
extern const char* const kDownsampleFragment;
extern const char* const kBlurFragment;
extern const char* const kCompositeFragment;

}  // namespace gy::shaders
