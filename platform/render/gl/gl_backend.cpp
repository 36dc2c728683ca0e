/*
 * Draws a finished FrameData with OpenGL and hands back its pixels. A call to draw sizes the
 * render targets, renders the sun's depth map if the frame has shadows, paints the scene into a
 * half-float target, runs bloom and depth of field, and copies the result to the window's back
 * buffer. Meshes and textures are sent to the GPU the first time a pass meets them and again when
 * their version changes, and the handles are kept on the Mesh or Texture itself. Those handles can
 * outlive the backend, so they watch a shared Alive token before freeing anything. A GL context
 * must be current from construction to destruction, and init must succeed before the first draw.
 */
#include "platform/render/gl/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl/shaders.h"

namespace gy {

namespace {

// Buffers of one mesh or texture. They are freed only while the backend (and so the window's
// context) is alive; after that the context has taken them with it.
struct Alive {};

// Held through Mesh::gpu, so it may be destroyed long after the backend. An expired token means
// the context may be gone too, and then the destructor makes no GL call.
struct GlMesh : GpuResource {
  std::weak_ptr<Alive> alive;
  const Alive* owner = nullptr;  // the backend that made it
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei index_count = 0;
  ~GlMesh() override {
    if (alive.expired()) return;
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
  }
};

// Same lifetime rule as GlMesh: the texture name is deleted only while the token of the backend
// that made it still lives.
struct GlTexture : GpuResource {
  std::weak_ptr<Alive> alive;
  const Alive* owner = nullptr;
  GLuint id = 0;
  ~GlTexture() override {
    if (!alive.expired()) glDeleteTextures(1, &id);
  }
};

// Returns the shader name, or 0 after appending the driver's message to log. Appending lets one
// string gather the messages of both stages of a program; a message longer than the 4096-byte
// buffer is cut short.
GLuint compile(GLenum kind, const char* src, std::string& log) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[4096];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log += buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Builds a program from two sources and returns 0 on failure, after printing the reason under the
// given name. 0 is never a valid program name, so init can test for it.
GLuint link(const char* vs, const char* fs, const char* name) {
  std::string log;
  // Both stages are compiled before either is checked, so one run reports the errors of both.
  GLuint v = compile(GL_VERTEX_SHADER, vs, log), f = compile(GL_FRAGMENT_SHADER, fs, log);
  if (!v || !f) {
    std::fprintf(stderr, "render: the %s shader does not compile:\n%s\n", name, log.c_str());
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // A shader attached to a program is only flagged here; GL frees it when the program is deleted.
  // This way no shader names need to be kept.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[4096];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    std::fprintf(stderr, "render: the %s shader does not link:\n%s\n", name, buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// A program and its uniform locations, looked up once by name.
struct Program {
  GLuint id = 0;
  // GL returns -1 for a name that is absent or was optimised out of the program, and glUniform
  // calls on -1 do nothing, so a uniform the shader does not use needs no special case.
  GLint loc(const char* name) const { return glGetUniformLocation(id, name); }
};

struct LitProgram : Program {
  GLint model, normal_matrix, view_proj, shadow_matrix, uv_transform, shadow_normal_offset, color, emission, smoothness,
      main_tex, normal_tex, shadow_map, use_main_tex, use_normal_map, receive_shadows, shadows_on, shadow_strength,
      shadow_texel, sun_dir, sun_color, ambient_sky, ambient_ground, camera_pos, point_count, point_pos, point_col,
      fog_color, fog_density;
  // Needs id to hold a linked program, since locations are fixed by linking. The same holds for
  // init in the other program structs.
  void init() {
    model = loc("u_model");
    normal_matrix = loc("u_normal_matrix");
    view_proj = loc("u_view_proj");
    shadow_matrix = loc("u_shadow_matrix");
    uv_transform = loc("u_uv_transform");
    shadow_normal_offset = loc("u_shadow_normal_offset");
    color = loc("u_color");
    emission = loc("u_emission");
    smoothness = loc("u_smoothness");
    main_tex = loc("u_main_tex");
    normal_tex = loc("u_normal_tex");
    shadow_map = loc("u_shadow_map");
    use_main_tex = loc("u_use_main_tex");
    use_normal_map = loc("u_use_normal_map");
    receive_shadows = loc("u_receive_shadows");
    shadows_on = loc("u_shadows_on");
    shadow_strength = loc("u_shadow_strength");
    shadow_texel = loc("u_shadow_texel");
    sun_dir = loc("u_sun_dir");
    sun_color = loc("u_sun_color");
    ambient_sky = loc("u_ambient_sky");
    ambient_ground = loc("u_ambient_ground");
    camera_pos = loc("u_camera_pos");
    point_count = loc("u_point_count");
    point_pos = loc("u_point_pos");
    point_col = loc("u_point_col");
    fog_color = loc("u_fog_color");
    fog_density = loc("u_fog_density");
  }
};

struct UnlitProgram : Program {
  GLint model, view_proj, uv_transform, color, main_tex, use_main_tex, additive, camera_pos, fog_color, fog_density;
  void init() {
    model = loc("u_model");
    view_proj = loc("u_view_proj");
    uv_transform = loc("u_uv_transform");
    color = loc("u_color");
    main_tex = loc("u_main_tex");
    use_main_tex = loc("u_use_main_tex");
    additive = loc("u_additive");
    camera_pos = loc("u_camera_pos");
    fog_color = loc("u_fog_color");
    fog_density = loc("u_fog_density");
  }
};

struct ShadowProgram : Program {
  GLint model, light_view_proj;
  void init() {
    model = loc("u_model");
    light_view_proj = loc("u_light_view_proj");
  }
};

struct DynamicProgram : Program {
  GLint view_proj, color, additive, soft, camera_pos, fog_color, fog_density;
  void init() {
    view_proj = loc("u_view_proj");
    color = loc("u_color");
    additive = loc("u_additive");
    soft = loc("u_soft");
    camera_pos = loc("u_camera_pos");
    fog_color = loc("u_fog_color");
    fog_density = loc("u_fog_density");
  }
};

struct SkyProgram : Program {
  GLint inverse_view_proj, camera_pos, zenith, horizon, ground, sun_dir, sun_color, has_sun, fog_color, fog_on;
  void init() {
    inverse_view_proj = loc("u_inverse_view_proj");
    camera_pos = loc("u_camera_pos");
    zenith = loc("u_zenith");
    horizon = loc("u_horizon");
    ground = loc("u_ground");
    sun_dir = loc("u_sun_dir");
    sun_color = loc("u_sun_color");
    has_sun = loc("u_has_sun");
    fog_color = loc("u_fog_color");
    fog_on = loc("u_fog_on");
  }
};

struct DownsampleProgram : Program {
  GLint source, texel, threshold;
  void init() {
    source = loc("u_source");
    texel = loc("u_texel");
    threshold = loc("u_threshold");
  }
};

struct BlurProgram : Program {
  GLint source, step;
  void init() {
    source = loc("u_source");
    step = loc("u_step");
  }
};

struct CompositeProgram : Program {
  GLint scene, depth, bloom, blurred, bloom_on, bloom_intensity, dof_on, focus, focus_range, max_blur, near_clip, far_clip;
  void init() {
    scene = loc("u_scene");
    depth = loc("u_depth");
    bloom = loc("u_bloom");
    blurred = loc("u_blurred");
    bloom_on = loc("u_bloom_on");
    bloom_intensity = loc("u_bloom_intensity");
    dof_on = loc("u_dof_on");
    focus = loc("u_focus");
    focus_range = loc("u_focus_range");
    max_blur = loc("u_max_blur");
    near_clip = loc("u_near");
    far_clip = loc("u_far");
  }
};

// A framebuffer with one colour texture (and optionally a depth texture).
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int w = 0, h = 0;
  // Names already 0 are skipped and all are zeroed afterwards, so a second call or a call on a
  // target never created does nothing.
  void destroy() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteTextures(1, &color);
    if (depth) glDeleteTextures(1, &depth);
    fbo = color = depth = 0;
    w = h = 0;
  }
  // Releases the old textures first, so it also serves for resizing. It leaves the new framebuffer
  // bound; ensure_targets restores the default one when it has made them all.
  void create(int width, int height, GLenum color_format, bool with_depth) {
    destroy();
    w = width;
    h = height;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    // No pixels are passed, so the format and type arguments merely have to be a legal pair for
    // the internal format: bytes for GL_RGBA8, half floats for the 16-bit targets.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color_format), w, h, 0, GL_RGBA,
                 color_format == GL_RGBA8 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT, nullptr);
    // GL's default minifying filter expects mipmaps, and a texture without them would be
    // incomplete. Linear filtering also smooths the half-size targets when they are stretched over
    // the full picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (with_depth) {
      glGenTextures(1, &depth);
      glBindTexture(GL_TEXTURE_2D, depth);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    }
  }
};

class GlBackend final : public RenderBackend {
 public:
  // Clamps the request to what the driver offers: asking for 8 where the limit is 4 gives 4, and 0
  // or less gives 1, which means no multisampling.
  explicit GlBackend(int samples) : alive_(std::make_shared<Alive>()) {
    GLint max_samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    samples_ = std::clamp(samples, 1, std::max<int>(max_samples, 1));
  }
  ~GlBackend() override {
    // The token goes first, so meshes and textures that outlive the backend see it expired and
    // leave their GL names to the context. The names deleted below belong to the backend itself.
    alive_.reset();
    for (Target* t : {&scene_, &final_, &half_a_, &half_b_, &dof_a_, &dof_b_}) t->destroy();
    destroy_msaa();
    destroy_shadow();
    for (Program* p : std::initializer_list<Program*>{&lit_, &unlit_, &shadow_, &dynamic_, &sky_, &down_, &blur_, &composite_})
      if (p->id) glDeleteProgram(p->id);
    // GL ignores the name 0 in these calls, so this also works when init stopped before the
    // objects were made.
    glDeleteBuffers(1, &dyn_vbo_);
    glDeleteVertexArrays(1, &dyn_vao_);
    glDeleteVertexArrays(1, &empty_vao_);
    glDeleteTextures(1, &white_);
  }

  // Returns false if a program fails to build. All eight are attempted before the check, so every
  // failing shader gets reported in one run.
  bool init() {
    lit_.id = link(shaders::kLitVertex, shaders::kLitFragment, "lit");
    unlit_.id = link(shaders::kLitVertex, shaders::kUnlitFragment, "unlit");
    shadow_.id = link(shaders::kShadowVertex, shaders::kShadowFragment, "shadow");
    dynamic_.id = link(shaders::kDynamicVertex, shaders::kDynamicFragment, "particle");
    sky_.id = link(shaders::kFullscreenVertex, shaders::kSkyFragment, "sky");
    down_.id = link(shaders::kFullscreenVertex, shaders::kDownsampleFragment, "downsample");
    blur_.id = link(shaders::kFullscreenVertex, shaders::kBlurFragment, "blur");
    composite_.id = link(shaders::kFullscreenVertex, shaders::kCompositeFragment, "composite");
    for (Program* p : std::initializer_list<Program*>{&lit_, &unlit_, &shadow_, &dynamic_, &sky_, &down_, &blur_, &composite_})
      if (!p->id) return false;
    lit_.init();
    unlit_.init();
    shadow_.init();
    dynamic_.init();
    sky_.init();
    down_.init();
    blur_.init();
    composite_.init();

    // The core profile refuses to draw without a vertex array bound, even when a shader reads no
    // attributes. The sky and the fullscreen passes bind this empty one.
    glGenVertexArrays(1, &empty_vao_);
    glGenVertexArrays(1, &dyn_vao_);
    glGenBuffers(1, &dyn_vbo_);
    // The vertex array remembers the buffer bound when each attribute pointer is set. scene_pass
    // can therefore give dyn_vbo_ new storage every frame without describing the layout again.
    glBindVertexArray(dyn_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, dyn_vbo_);
    const GLsizei stride = sizeof(DynamicVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DynamicVertex, color)));
    glBindVertexArray(0);

    // One opaque white texel stands in for a missing or unusable texture, so a sampler has a
    // complete texture to read and gets 1 in every channel.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ensure_shadow(512);  // the lit shader always has a depth texture on its shadow unit
    return true;
  }

  bool is_null() const override { return false; }
  int draw_calls() const override { return draw_calls_; }

  // The passes depend on this order: the scene reads the shadow map, post reads the scene, and the
  // final copy reads what post left in final_.
  void draw(const FrameData& f, const RenderSettings& s) override {
    draw_calls_ = 0;
    ensure_targets(f.width, f.height);
    glBindVertexArray(0);
    // The state is reset because the interface drew last. The scissor box, colour mask and depth
    // mask also limit glClear, and begin_overlay leaves depth writes off, so without these lines
    // the depth clear in scene_pass could leave the previous frame's depth in place.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    if (f.shadows) shadow_pass(f);
    scene_pass(f, s);
    post(f, s);

    // The picture onto the window's back buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, final_.fbo);
    // Framebuffer 0 is the window. Both rectangles have the same size, so nearest filtering copies
    // pixel for pixel.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    report_errors();
  }

  // Called after draw, when the picture is already on the back buffer, so the interface blends
  // over it. Blending stays on and depth writes stay off afterwards; the next draw undoes both.
  void begin_overlay(int w, int h) override {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
  }

  Image read_pixels(bool with_overlay, int w, int h) override {
    Image img(w, h);
    // Rows of RGB bytes need not be a multiple of four long. At a width of 5 a row is 15 bytes,
    // and GL's default alignment of 4 would pad it to 16 and write past the end of the image.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (with_overlay) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glReadBuffer(GL_BACK);
    } else {
      // The 3D picture exists only at the size last drawn. Another size, or a call before the
      // first draw, gives an empty image.
      if (final_.w != w || final_.h != h) return {};
      glBindFramebuffer(GL_READ_FRAMEBUFFER, final_.fbo);
      glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, img.rgb.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL returns the bottom row first, while callers are promised the top row first.
    flip_vertical(img);
    return img;
  }

 private:
  // ---- resources ----

  void destroy_msaa() {
    if (msaa_fbo_) glDeleteFramebuffers(1, &msaa_fbo_);
    if (msaa_color_) glDeleteRenderbuffers(1, &msaa_color_);
    if (msaa_depth_) glDeleteRenderbuffers(1, &msaa_depth_);
    msaa_fbo_ = msaa_color_ = msaa_depth_ = 0;
  }

  void destroy_shadow() {
    if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
    if (shadow_tex_) glDeleteTextures(1, &shadow_tex_);
    shadow_fbo_ = shadow_tex_ = 0;
    shadow_size_ = 0;
  }

  void ensure_targets(int w, int h) {
    // The targets are rebuilt only when the size changes, so a steady window size costs one
    // comparison per frame. scene_ stands for the whole set, as they are all made together below.
    if (scene_.w == w && scene_.h == h) return;
    scene_.create(w, h, GL_RGBA16F, true);
    final_.create(w, h, GL_RGBA8, false);
    // Bloom and depth of field work at half size. A side of 1 pixel would halve to 0, which cannot
    // be a render target, so it stays at 1.
    const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    half_a_.create(hw, hh, GL_RGBA16F, false);
    half_b_.create(hw, hh, GL_RGBA16F, false);
    dof_a_.create(hw, hh, GL_RGBA16F, false);
    dof_b_.create(hw, hh, GL_RGBA16F, false);
    destroy_msaa();
    // Multisampled drawing goes to renderbuffers, which cannot be sampled by a shader. scene_pass
    // resolves them into scene_, and their formats match its colour and depth textures for that
    // copy.
    if (samples_ > 1) {
      glGenFramebuffers(1, &msaa_fbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo_);
      glGenRenderbuffers(1, &msaa_color_);
      glBindRenderbuffer(GL_RENDERBUFFER, msaa_color_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA16F, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color_);
      glGenRenderbuffers(1, &msaa_depth_);
      glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, w, h);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaa_depth_);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "render: multisampling is not available, drawing without it\n");
        destroy_msaa();
        // Remembering the failure keeps later resizes from trying again. With msaa_fbo_ back at 0,
        // scene_pass draws straight into scene_.
        samples_ = 1;
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Makes the sun's depth map, replacing one of another size. init asks for 512 and shadow_pass
  // later asks for the frame's own size.
  void ensure_shadow(int size) {
    if (shadow_size_ == size) return;
    destroy_shadow();
    shadow_size_ = size;
    glGenTextures(1, &shadow_tex_);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // A lookup outside the map reads depth 1, the farthest value. A reference depth up to 1 passes
    // the LEQUAL comparison there, so ground beyond the shadow box counts as lit.
    const float border[4] = {1, 1, 1, 1};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    // With comparison on, sampling returns the result of the depth test instead of the depth.
    // Linear filtering then blends neighbouring results, which softens shadow edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex_, 0);
    // The framebuffer has no colour attachment, so drawing and reading colour are switched off;
    // otherwise some GL versions treat it as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Whether a mesh's or texture's buffers are this backend's: a shared primitive mesh keeps those of
  // a window closed before (its names mean other buffers in this context, or none).
  template <class R>
  bool mine(const R* r) const {
    // The owner check rejects buffers made by another backend, the expiry check those whose
    // backend has gone. Null gives false, so callers can pass the result of a failed cast.
    return r && r->owner == alive_.get() && !r->alive.expired();
  }

  // Returns the mesh's GPU copy, making or refreshing it as needed. An edit is noticed through
  // version() alone, so a change that leaves the version as it was does not reach the GPU. It may
  // change the bound vertex array, which is why callers bind the returned vao themselves.
  GlMesh* upload(const Mesh& m) {
    if (m.gpu.resource && m.gpu.version == m.version()) {
      auto* held = static_cast<GlMesh*>(m.gpu.resource.get());
      if (mine(held)) return held;
    }
    auto r = std::dynamic_pointer_cast<GlMesh>(m.gpu.resource);
    // Buffers of this backend with an old version are kept and refilled below, since their layout
    // has not changed. Foreign or absent ones are replaced by a new set.
    if (!mine(r.get())) {
      r = std::make_shared<GlMesh>();
      r->alive = alive_;
      r->owner = alive_.get();
      glGenVertexArrays(1, &r->vao);
      glGenBuffers(1, &r->vbo);
      glGenBuffers(1, &r->ibo);
      glBindVertexArray(r->vao);
      glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
      // The index buffer binding is stored in the vertex array, so it is set once here and comes
      // back whenever the vao is bound.
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo);
      const GLsizei stride = 16 * sizeof(float);
      // Component counts in the order of the interleaved vertex: 3+3+2+4+4 = 16 floats. The
      // running offset puts the attributes at bytes 0, 12, 24, 32 and 48 of a 64-byte stride. The
      // order must agree with vals below and with the attribute slots of the shaders.
      const int sizes[5] = {3, 3, 2, 4, 4};
      size_t offset = 0;
      for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        offset += sizes[a] * sizeof(float);
      }
    } else {
      glBindVertexArray(r->vao);
      // Unlike the index buffer, the array buffer binding is not part of the vertex array, so it
      // must be bound again before glBufferData.
      glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
    }
    // Interleaved: position, normal, uv, tangent, colour; missing arrays get defaults.
    staging_.resize(m.vertex_count() * 16);
    for (size_t v = 0; v < m.vertex_count(); ++v) {
      float* d = staging_.data() + v * 16;
      const Vec3 p = m.positions[v];
      // The test is per vertex, so an array shorter than positions is used as far as it goes and
      // the remaining vertices get the default: an upward normal here, white for a missing colour.
      const Vec3 n = v < m.normals.size() ? m.normals[v] : Vec3(0, 1, 0);
      const Vec2 uv = v < m.uvs.size() ? m.uvs[v] : Vec2(0);
      const Vec4 t = v < m.tangents.size() ? m.tangents[v] : Vec4(1, 0, 0, 1);
      const Vec4 c = v < m.colors.size() ? m.colors[v] : Vec4(1);
      const float vals[16] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, t.x, t.y, t.z, t.w, c.x, c.y, c.z, c.w};
      std::copy(vals, vals + 16, d);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(staging_.size() * sizeof(float)), staging_.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                 GL_STATIC_DRAW);
    // A mesh edited into a bad state (an index past its vertices) is not drawn rather than letting
    // the driver read out of bounds.
    const size_t n = m.vertex_count();
    const bool valid = std::all_of(m.indices.begin(), m.indices.end(), [&](uint32_t i) { return i < n; });
    // Dividing and multiplying by 3 drops an unfinished last triangle: 7 indices draw 6. A bad
    // mesh gets 0, and the draw call then does nothing.
    r->index_count = valid ? static_cast<GLsizei>(m.indices.size() / 3 * 3) : 0;
    // Storing the version together with the buffers lets the next call return early. It applies to
    // a rejected mesh too, which stays undrawn until its version changes.
    m.gpu.resource = r;
    m.gpu.version = m.version();
    return r.get();
  }

  GLuint texture(const Texture* t) {
    // The pixel array must hold four bytes per texel, so a 4 by 4 texture needs 64. Anything
    // smaller would make glTexImage2D read past its end, so the white texel is used instead. The
    // cast to size_t comes first so that the product cannot overflow an int.
    if (!t || t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4) return white_;
    if (t->gpu.resource && t->gpu.version == t->version()) {
      auto* held = static_cast<GlTexture*>(t->gpu.resource.get());
      if (mine(held)) return held->id;
    }
    auto r = std::dynamic_pointer_cast<GlTexture>(t->gpu.resource);
    if (!mine(r.get())) {
      r = std::make_shared<GlTexture>();
      r->alive = alive_;
      r->owner = alive_.get();
      glGenTextures(1, &r->id);
    }
    // Uploading binds to whichever unit is active, so callers select the unit they mean to use
    // before calling.
    glBindTexture(GL_TEXTURE_2D, r->id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    const GLint mag = t->linear_filter ? GL_LINEAR : GL_NEAREST;
    // Only the minifying filter may use mipmaps. Asking for them on a texture that has none would
    // leave it incomplete, so the plain filter is kept unless they were generated.
    GLint min = mag;
    if (t->mipmaps) {
      glGenerateMipmap(GL_TEXTURE_2D);
      min = t->linear_filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    t->gpu.resource = r;
    t->gpu.version = t->version();
    return r->id;
  }

  // ---- passes ----

  void shadow_pass(const FrameData& f) {
    // May replace shadow_tex_, so it has to happen before set_lit_frame binds that texture.
    ensure_shadow(f.shadow_size);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
    glViewport(0, 0, shadow_size_, shadow_size_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both sides of a triangle are drawn, so open or single-sided meshes cast shadows whichever
    // way they face the sun.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, more so on slopes, so that a lit
    // surface does not shadow itself in stripes through rounding.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(shadow_.id);
    glUniformMatrix4fv(shadow_.light_view_proj, 1, GL_FALSE, glm::value_ptr(f.shadow_view_projection));
    const Mesh* bound = nullptr;
    GLsizei count = 0;
    for (uint32_t i : f.shadow_casters) {
      const DrawItem& it = f.items[i];
      // Runs of casters with the same mesh share one upload check and one vertex array binding.
      // The order of the list affects speed, not the result.
      if (it.mesh != bound) {
        GlMesh* gm = upload(*it.mesh);
        glBindVertexArray(gm->vao);
        count = gm->index_count;
        bound = it.mesh;
      }
      glUniformMatrix4fv(shadow_.model, 1, GL_FALSE, glm::value_ptr(it.model));
      glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
      ++draw_calls_;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  void set_lit_frame(const FrameData& f, const RenderSettings& s) {
    glUseProgram(lit_.id);
    glUniformMatrix4fv(lit_.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_projection));
    // The light's clip coordinates run from -1 to 1, texture coordinates and stored depth from 0
    // to 1. The bias matrix halves and adds 0.5: -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    glUniformMatrix4fv(lit_.shadow_matrix, 1, GL_FALSE, glm::value_ptr(shadow_bias_ * f.shadow_view_projection));
    // The offset follows the size of a shadow texel in the world, so it suits coarse and fine maps
    // alike: a texel of 0.1 gives 0.12 units. Without shadows it is 0.
    glUniform1f(lit_.shadow_normal_offset, f.shadows ? f.shadow_texel_world * 1.2f : 0.0f);
    glUniform1i(lit_.main_tex, 0);
    glUniform1i(lit_.normal_tex, 1);
    glUniform1i(lit_.shadow_map, 2);
    glUniform1i(lit_.shadows_on, f.shadows ? 1 : 0);
    glUniform1f(lit_.shadow_strength, std::clamp(s.shadow_strength, 0.0f, 1.0f));
    glUniform1f(lit_.shadow_texel, 1.0f / std::max(shadow_size_, 1));
    glUniform3fv(lit_.sun_dir, 1, glm::value_ptr(f.sun_direction));
    glUniform3fv(lit_.sun_color, 1, glm::value_ptr(f.sun_color));
    glUniform3fv(lit_.ambient_sky, 1, glm::value_ptr(f.ambient_sky));
    glUniform3fv(lit_.ambient_ground, 1, glm::value_ptr(f.ambient_ground));
    glUniform3fv(lit_.camera_pos, 1, glm::value_ptr(f.camera_position));
    glUniform3fv(lit_.fog_color, 1, glm::value_ptr(f.fog_color));
    glUniform1f(lit_.fog_density, f.fog_density);
    // Leaves unit 2 active, so code that binds another texture after this must choose its unit
    // first.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadow_tex_);
  }

  void set_unlit_frame(const FrameData& f) {
    glUseProgram(unlit_.id);
    glUniformMatrix4fv(unlit_.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_projection));
    glUniform1i(unlit_.main_tex, 0);
    glUniform3fv(unlit_.camera_pos, 1, glm::value_ptr(f.camera_position));
    glUniform3fv(unlit_.fog_color, 1, glm::value_ptr(f.fog_color));
    glUniform1f(unlit_.fog_density, f.fog_density);
  }

  // Draws the listed items in order and changes program, material or mesh only where it differs
  // from the item before. A list sorted by those keys therefore needs few state changes. Blending,
  // depth and culling are left as the caller set them.
  void draw_items(const FrameData& f, const RenderSettings& s, const std::vector<uint32_t>& list) {
    const Material* mat = nullptr;
    const Mesh* bound = nullptr;
    int program = -1;  // 0 lit, 1 unlit
    GLsizei count = 0;
    Vec4 point_pos[kMaxPointLightsPerObject], point_col[kMaxPointLightsPerObject];
    for (uint32_t i : list) {
      const DrawItem& it = f.items[i];
      const bool lit = it.material->shader == ShaderKind::Lit;
      if ((lit ? 0 : 1) != program) {
        program = lit ? 0 : 1;
        if (lit)
          set_lit_frame(f, s);
        else
          set_unlit_frame(f);
        // Uniforms belong to a program, so the material has to be sent again after a switch even
        // if it is the same one. The mesh binding is not tied to the program and stays valid.
        mat = nullptr;
      }
      if (it.material != mat) {
        mat = it.material;
        const Vec4 uvt(mat->texture_scale, mat->texture_offset);
        const bool has_tex = mat->main_texture != nullptr;
        // Must come before texture(), which may bind while uploading. With unit 2 still active
        // from set_lit_frame, an upload would replace the shadow map there.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture(mat->main_texture.get()));
        if (lit) {
          glUniform4f(lit_.color, mat->color.r, mat->color.g, mat->color.b, mat->color.a);
          glUniform3f(lit_.emission, mat->emission.r, mat->emission.g, mat->emission.b);
          glUniform1f(lit_.smoothness, std::clamp(mat->smoothness, 0.0f, 1.0f));
          glUniform4fv(lit_.uv_transform, 1, glm::value_ptr(uvt));
          glUniform1i(lit_.use_main_tex, has_tex ? 1 : 0);
          glUniform1i(lit_.use_normal_map, mat->normal_map ? 1 : 0);
          glActiveTexture(GL_TEXTURE1);
          glBindTexture(GL_TEXTURE_2D, texture(mat->normal_map.get()));
        } else {
          const bool add = mat->is_additive();
          // Additive materials use twice the tint times the colour, so a tint of 0.5 leaves the
          // colour unchanged and 1 doubles it. scene_pass does the same for additive dynamic
          // batches.
          const Color c = add ? Color{mat->tint_color.r * 2 * mat->color.r, mat->tint_color.g * 2 * mat->color.g,
                                      mat->tint_color.b * 2 * mat->color.b, mat->tint_color.a * 2 * mat->color.a}
                              : mat->color;
          glUniform4f(unlit_.color, c.r, c.g, c.b, c.a);
          glUniform4fv(unlit_.uv_transform, 1, glm::value_ptr(uvt));
          glUniform1i(unlit_.use_main_tex, has_tex ? 1 : 0);
          // Picks the shader's output mode: 1 for additive, 2 for a ghost, 0 for plain unlit.
          // draw_show_through uses mode 2 as well.
          glUniform1i(unlit_.additive, add ? 1 : mat->shader == ShaderKind::Ghost ? 2 : 0);
        }
      }
      if (it.mesh != bound) {
        GlMesh* gm = upload(*it.mesh);
        glBindVertexArray(gm->vao);
        count = gm->index_count;
        bound = it.mesh;
      }
      if (lit) {
        glUniformMatrix4fv(lit_.model, 1, GL_FALSE, glm::value_ptr(it.model));
        glUniformMatrix3fv(lit_.normal_matrix, 1, GL_FALSE, glm::value_ptr(it.normal_matrix));
        glUniform1i(lit_.receive_shadows, it.receive_shadows ? 1 : 0);
        glUniform1i(lit_.point_count, it.light_count);
        if (it.light_count) {
          for (int k = 0; k < it.light_count; ++k) {
            // An item names its lights by index into the frame's list. The local arrays have
            // kMaxPointLightsPerObject slots, so light_count must not be larger than that.
            const PointLightData& L = f.point_lights[it.lights[k]];
            // The range travels in w, so one vec4 array carries both position and reach.
            point_pos[k] = Vec4(L.position, L.range);
            point_col[k] = Vec4(L.color, 1);
          }
          glUniform4fv(lit_.point_pos, it.light_count, glm::value_ptr(point_pos[0]));
          glUniform4fv(lit_.point_col, it.light_count, glm::value_ptr(point_col[0]));
        }
      } else {
        glUniformMatrix4fv(unlit_.model, 1, GL_FALSE, glm::value_ptr(it.model));
      }
      glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
      ++draw_calls_;
    }
  }

  // What stands hidden behind something else, drawn over it see-through in its own bright colour
  // (main colour and glow), only where the depth says it is behind: the part in view stays as lit.
  void draw_show_through(const FrameData& f) {
    constexpr float kSeen = 0.6f;  // how much of the hidden part shows
    set_unlit_frame(f);
    // Reverses the usual test: a pixel passes only where the stored depth is nearer than the item,
    // which is where something covers it.
    glDepthFunc(GL_GREATER);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(unlit_.use_main_tex, 0);
    // Scale 1, 1 and offset 0, 0 leave the texture coordinates alone. The uniform is set because a
    // value from an earlier material would otherwise persist.
    glUniform4f(unlit_.uv_transform, 1, 1, 0, 0);
    glUniform1i(unlit_.additive, 2);
    for (uint32_t i : f.show_through) {
      const DrawItem& it = f.items[i];
      const Material* m = it.material;
      // Colour and glow are added and capped at 1: 0.7 with an emission of 0.5 gives 1, not 1.2.
      // The alpha is the fixed kSeen, so the material's own alpha has no effect.
      const Color c{std::min(1.0f, m->color.r + m->emission.r), std::min(1.0f, m->color.g + m->emission.g),
                    std::min(1.0f, m->color.b + m->emission.b), kSeen};
      glUniform4f(unlit_.color, c.r, c.g, c.b, c.a);
      GlMesh* gm = upload(*it.mesh);
      glBindVertexArray(gm->vao);
      glUniformMatrix4fv(unlit_.model, 1, GL_FALSE, glm::value_ptr(it.model));
      glDrawElements(GL_TRIANGLES, gm->index_count, GL_UNSIGNED_INT, nullptr);
      ++draw_calls_;
    }
  }

  void scene_pass(const FrameData& f, const RenderSettings& s) {
    glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo_ ? msaa_fbo_ : scene_.fbo);
    glViewport(0, 0, f.width, f.height);
    // With the sky on, the horizon colour is a mere underlay, as the sky is drawn into the
    // untouched pixels later.
    const Vec3 clear = f.clear_sky ? f.sky_horizon : Vec3(f.clear_color.r, f.clear_color.g, f.clear_color.b);
    glClearColor(clear.x, clear.y, clear.z, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Opaque meshes. Triangles seen from outside run clockwise on screen (mesh.h).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    draw_items(f, s, f.opaque);

    // The sky behind them, only where nothing was drawn.
    if (f.clear_sky) {
      // The depth buffer is cleared to 1, so a sky fragment lying exactly on the far plane would
      // fail GL_LESS. Drawing it after the opaque meshes saves shading the pixels they cover.
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glUseProgram(sky_.id);
      glUniformMatrix4fv(sky_.inverse_view_proj, 1, GL_FALSE, glm::value_ptr(f.inverse_view_projection));
      glUniform3fv(sky_.camera_pos, 1, glm::value_ptr(f.camera_position));
      glUniform3fv(sky_.zenith, 1, glm::value_ptr(f.sky_zenith));
      glUniform3fv(sky_.horizon, 1, glm::value_ptr(f.sky_horizon));
      glUniform3fv(sky_.ground, 1, glm::value_ptr(f.sky_ground));
      glUniform3fv(sky_.sun_dir, 1, glm::value_ptr(f.sun_direction));
      glUniform3fv(sky_.sun_color, 1, glm::value_ptr(f.sun_color));
      glUniform1i(sky_.has_sun, f.has_sun ? 1 : 0);
      glUniform3fv(sky_.fog_color, 1, glm::value_ptr(f.fog_color));
      glUniform1i(sky_.fog_on, f.fog ? 1 : 0);
      glBindVertexArray(empty_vao_);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++draw_calls_;
    }

    // Glowing and see-through things, tested against depth but not writing it. Their colours
    // come premultiplied: glow gives alpha 0 and so is added, a ghost covers by its alpha.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!f.additive.empty()) draw_items(f, s, f.additive);
    if (!f.show_through.empty()) draw_show_through(f);
    glDepthFunc(GL_LESS);
    glBlendFunc(GL_ONE, GL_ONE);
    if (!f.dynamic_batches.empty()) {
      glBindVertexArray(dyn_vao_);
      glBindBuffer(GL_ARRAY_BUFFER, dyn_vbo_);
      const GLsizeiptr bytes = static_cast<GLsizeiptr>(f.dynamic_vertices.size() * sizeof(DynamicVertex));
      if (bytes > dyn_capacity_) {
        // At least doubling keeps slow growth from resizing each frame: from 1000 bytes, a need of
        // 1100 gives 2000, while a need of 5000 gives exactly 5000.
        dyn_capacity_ = std::max<GLsizeiptr>(bytes, dyn_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, dyn_capacity_, nullptr, GL_STREAM_DRAW);
      } else {
        // Fresh storage lets the driver keep the old block for draws still in flight, so writing
        // the new vertices need not wait for the GPU.
        glBufferData(GL_ARRAY_BUFFER, dyn_capacity_, nullptr, GL_STREAM_DRAW);  // orphan the old contents
      }
      glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, f.dynamic_vertices.data());
      glUseProgram(dynamic_.id);
      glUniformMatrix4fv(dynamic_.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_projection));
      glUniform3fv(dynamic_.camera_pos, 1, glm::value_ptr(f.camera_position));
      glUniform3fv(dynamic_.fog_color, 1, glm::value_ptr(f.fog_color));
      glUniform1f(dynamic_.fog_density, f.fog_density);
      for (const DynamicBatch& b : f.dynamic_batches) {
        const Material* m = b.material;
        // A batch may come without a material and then takes the default Color. The tint is
        // applied only when there is one to read it from.
        Color c = m ? m->color : Color{};
        if (b.additive && m) c = {m->tint_color.r * 2 * c.r, m->tint_color.g * 2 * c.g, m->tint_color.b * 2 * c.b,
                                  m->tint_color.a * 2 * c.a};
        // Chosen per batch, in list order: additive ones add to the picture, others such as smoke
        // cover it by their alpha. Depth writes are off, so the order of the non-additive batches
        // shows in the result.
        if (b.additive)
          glBlendFunc(GL_ONE, GL_ONE);
        else
          glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform4f(dynamic_.color, c.r, c.g, c.b, c.a);
        glUniform1i(dynamic_.additive, b.additive ? 1 : 0);
        glUniform1i(dynamic_.soft, b.soft ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++draw_calls_;
      }
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // The copy resolves the samples into one value per pixel, which the post passes can read as a
    // texture. GL requires equal rectangles for this, and nearest filtering and matching formats
    // for depth.
    if (msaa_fbo_) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_.fbo);
      glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      // Depth is needed later only to find what is out of focus, so the second copy is saved when
      // depth of field is off.
      if (s.depth_of_field)
        glBlitFramebuffer(0, 0, f.width, f.height, 0, 0, f.width, f.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
  }

  // Runs the current program over the whole target with one triangle; having no vertex data, the
  // vertex shader must work out the corners by itself. Callers set the program and its inputs
  // first, and dst must not be among those inputs, since reading a texture while drawing into it
  // is undefined.
  void fullscreen(const Target& dst) {
    glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    glViewport(0, 0, dst.w, dst.h);
    glBindVertexArray(empty_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draw_calls_;
  }

  void downsample(const Target& src, const Target& dst, float threshold) {
    glUseProgram(down_.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src.color);
    glUniform1i(down_.source, 0);
    // The size of one source pixel in texture coordinates: 1/1920 across for a source 1920 wide.
    glUniform2f(down_.texel, 1.0f / src.w, 1.0f / src.h);
    glUniform1f(down_.threshold, threshold);
    fullscreen(dst);
  }

  // Blurs `a` in place through `b`, `passes` times with a widening step.
  void blur(Target& a, Target& b, int passes) {
    glUseProgram(blur_.id);
    glUniform1i(blur_.source, 0);
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < passes; ++i) {
      // The step grows by one texel per pass: 1, 2, then 3. At a width of 960 the third pass steps
      // 3/960, so a few cheap passes reach far.
      const float spread = 1.0f + i;
      glBindTexture(GL_TEXTURE_2D, a.color);
      glUniform2f(blur_.step, spread / a.w, 0);
      fullscreen(b);
      // The horizontal result in b is blurred vertically back into a. Two one-way blurs cost far
      // less than one square blur, and an even number of draws leaves the result in a, where post
      // looks for it.
      glBindTexture(GL_TEXTURE_2D, b.color);
      glUniform2f(blur_.step, 0, spread / b.h);
      fullscreen(a);
    }
  }

  void post(const FrameData& f, const RenderSettings& s) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (s.bloom) {
      // The floor of 0.01 keeps a zero or negative setting away from the threshold of 0 that depth
      // of field passes just below.
      downsample(scene_, half_a_, std::max(s.bloom_threshold, 0.01f));
      blur(half_a_, half_b_, 3);
    }
    if (s.depth_of_field) {
      downsample(scene_, dof_a_, 0);
      blur(dof_a_, dof_b_, 2);
    }
    glUseProgram(composite_.id);
    // Position in the array is the texture unit. All four are bound even when an effect is off;
    // its half-size texture then holds no current picture, and the flags set below tell the shader
    // so.
    const GLuint units[4] = {scene_.color, scene_.depth, half_a_.color, dof_a_.color};
    const GLint locs[4] = {composite_.scene, composite_.depth, composite_.bloom, composite_.blurred};
    for (int i = 0; i < 4; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, units[i]);
      glUniform1i(locs[i], i);
    }
    glUniform1i(composite_.bloom_on, s.bloom ? 1 : 0);
    glUniform1f(composite_.bloom_intensity, s.bloom_intensity);
    glUniform1i(composite_.dof_on, s.depth_of_field ? 1 : 0);
    glUniform1f(composite_.focus, s.focus_distance);
    glUniform1f(composite_.focus_range, s.focus_range);
    glUniform1f(composite_.max_blur, std::clamp(s.max_blur, 0.0f, 1.0f));
    glUniform1f(composite_.near_clip, f.near_clip);
    glUniform1f(composite_.far_clip, f.far_clip);
    fullscreen(final_);
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_TRUE);
  }

  void report_errors() {
    // GL can hold several error flags and returns one per call, so the loop runs until none is
    // left. Errors beyond the tenth are still cleared but not printed, which keeps a fault
    // repeated every frame from flooding the output.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
      if (errors_reported_ < 10) {
        std::fprintf(stderr, "render: GL error 0x%x\n", e);
        ++errors_reported_;
      }
  }

  // The backend keeps the sole shared reference; meshes and textures hold weak ones. Handing out
  // another shared_ptr would keep the token alive past the context.
  std::shared_ptr<Alive> alive_;
  int samples_ = 1;
  LitProgram lit_;
  UnlitProgram unlit_;
  ShadowProgram shadow_;
  DynamicProgram dynamic_;
  SkyProgram sky_;
  DownsampleProgram down_;
  BlurProgram blur_;
  CompositeProgram composite_;
  Target scene_, final_, half_a_, half_b_, dof_a_, dof_b_;
  GLuint msaa_fbo_ = 0, msaa_color_ = 0, msaa_depth_ = 0;
  GLuint shadow_fbo_ = 0, shadow_tex_ = 0;
  int shadow_size_ = 0;
  GLuint empty_vao_ = 0, dyn_vao_ = 0, dyn_vbo_ = 0, white_ = 0;
  // Size in bytes of the storage behind dyn_vbo_. It never shrinks.
  GLsizeiptr dyn_capacity_ = 0;
  // Scratch space for interleaving vertices in upload, kept so that its memory is reused from mesh
  // to mesh.
  std::vector<float> staging_;
  int draw_calls_ = 0;
  int errors_reported_ = 0;
  // Clip space to shadow-map texture space.
  const Mat4 shadow_bias_{Vec4(0.5f, 0, 0, 0), Vec4(0, 0.5f, 0, 0), Vec4(0, 0, 0.5f, 0), Vec4(0.5f, 0.5f, 0.5f, 1)};
};

}  // namespace

// Returns null when a shader does not build, so the caller must check before use. The half-built
// backend is destroyed here, while the context is still current.
std::unique_ptr<RenderBackend> make_gl_backend(int msaa_samples) {
  auto b = std::make_unique<GlBackend>(msaa_samples);
  if (!b->init()) return nullptr;
  return b;
}

}  // namespace gy
