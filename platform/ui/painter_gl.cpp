/*
 * Turns a draw list into OpenGL triangles, one batch at a time. On the first non-empty list init
 * builds the shader, the vertex layout and two helper textures; draw then walks the items in
 * order, asks texture_for what each one samples and writes six vertices per item. One shader
 * serves shapes, pictures and glyphs through a per-vertex mode, so different kinds can share a
 * draw call. Picture textures stay cached by serial, and frame_ tells how long each has gone
 * undrawn.
 */
#include "platform/ui/painter_gl.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>

#include "platform/ui/sprites.h"

namespace gy::ui {

namespace {

// Per vertex: position (2), uv (2), colour (4), position from the rectangle's centre (2),
// half size (2), radius / softness / border / mode (4), border colour (4), radial fill (4).
constexpr int kFloats = 24;

// Maps pixels with the origin at the bottom left to clip space: on a screen 800 wide, x = 0
// becomes -1, 400 becomes 0 and 800 becomes 1. The locations must agree with the attribute loop in
// init.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_local;
layout(location = 4) in vec4 a_params;
layout(location = 5) in vec4 a_border;
layout(location = 6) in vec4 a_fill;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_local;
out vec4 v_params;
out vec4 v_border;
out vec4 v_fill;
void main() {
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
  v_local = a_local;
  v_params = a_params;
  v_border = a_border;
  v_fill = a_fill;
}
)";

// round_rect gives the signed distance to the rounded edge, negative inside, and the radius is
// held to half the shorter side, so a large one yields a circle or pill. Coverage fades across one
// pixel, or across `soft` on both sides of the edge for shadows. A negative fill skips the radial
// part. With the origin at the top and clockwise set, a pixel straight to the right has angle -90
// degrees, flipped to 90, so it shows once the fill reaches 0.25. The tiny offset avoids
// normalising a zero vector at the centre.
const char* kFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
in vec4 v_local;
in vec4 v_params;
in vec4 v_border;
in vec4 v_fill;
uniform sampler2D u_tex;
out vec4 frag;
float round_rect(vec2 p, vec2 half_size, float r) {
  vec2 q = abs(p) - half_size + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
  float radius = v_params.x, soft = v_params.y, border = v_params.z;
  int mode = int(v_params.w + 0.5);
  vec4 c = v_color;
  if (mode == 1) c *= texture(u_tex, v_uv);
  else if (mode == 2) c.a *= texture(u_tex, v_uv).r;
  vec2 half_size = v_local.zw;
  float d = round_rect(v_local.xy, half_size, min(radius, min(half_size.x, half_size.y)));
  float cover = 1.0;
  if (soft > 0.0) cover = 1.0 - smoothstep(-soft, soft, d);
  else if (radius > 0.0 || border > 0.0) cover = clamp(0.5 - d, 0.0, 1.0);
  if (border > 0.0) c = mix(c, v_border, clamp(0.5 + (d + border), 0.0, 1.0));
  if (v_fill.x >= 0.0) {
    // Radial fill: the shown part starts at the origin side and turns clockwise (or not).
    vec2 start = v_fill.y < 0.5 ? vec2(0.0, -1.0) : v_fill.y < 1.5 ? vec2(1.0, 0.0) : v_fill.y < 2.5 ? vec2(0.0, 1.0) : vec2(-1.0, 0.0);
    vec2 p = normalize(v_local.xy + vec2(1e-6));
    float a = atan(start.x * p.y - start.y * p.x, dot(start, p));
    if (v_fill.z > 0.5) a = -a;
    if (a < 0.0) a += 6.2831853;
    if (a > v_fill.x * 6.2831853) discard;
  }
  frag = vec4(c.rgb, c.a * cover);
}
)";

// Returns 0 after printing the log when compilation fails; GL gives no valid shader that name, so
// init can test for it.
unsigned compile(GLenum kind, const char* src) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "interface shader: %s\n", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The order of the values must follow the attribute sizes in init, and their number must equal
// kFloats. Only position, uv and offset from the centre differ between an item's corners;
// interpolating that offset gives the fragment shader each pixel's place in the rectangle.
void push_vertex(std::vector<float>& v, Vec2 p, Vec2 uv, const DrawItem& it, Vec2 centre, Vec2 half, float mode) {
  const float f[kFloats] = {p.x, p.y, uv.x, uv.y,
                            it.color.r, it.color.g, it.color.b, it.color.a,
                            p.x - centre.x, p.y - centre.y, half.x, half.y,
                            it.radius, it.softness, it.border, mode,
                            it.border_color.r, it.border_color.g, it.border_color.b, it.border_color.a,
                            it.radial_fill, static_cast<float>(it.radial_origin), it.clockwise ? 1.0f : 0.0f, 0};
  v.insert(v.end(), f, f + kFloats);
}

}  // namespace

// Does its work once: later calls return at the first test. A failure is remembered as well, so a
// broken shader is not compiled and reported again on every draw.
bool GlPainter::init() {
  if (program_) return true;
  if (failed_) return false;
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
  if (!vs || !fs) {
    failed_ = true;
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // The shaders are still attached, so this only marks them; GL frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::fprintf(stderr, "interface shader: link failed\n");
    glDeleteProgram(program_);
    program_ = 0;
    failed_ = true;
    return false;
  }
  u_screen_ = glGetUniformLocation(program_, "u_screen");
  u_tex_ = glGetUniformLocation(program_, "u_tex");

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = kFloats * sizeof(float);
  // The sizes add up to kFloats, and the running offset gives 0, 2, 4, 8, 12, 16 and 20 floats.
  const int sizes[7] = {2, 2, 4, 4, 4, 4, 4};
  size_t offset = 0;
  for (GLuint i = 0; i < 7; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset * sizeof(float)));
    offset += static_cast<size_t>(sizes[i]);
  }
  glBindVertexArray(0);

  // One white pixel leaves a colour unchanged when multiplied, so it serves batches made only of
  // shapes and pictures without usable pixels.
  const unsigned char white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_tex_);
  glBindTexture(GL_TEXTURE_2D, white_tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenTextures(1, &atlas_tex_);
  glBindTexture(GL_TEXTURE_2D, atlas_tex_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Reserves storage without contents; the pixels arrive when texture_for meets the first glyph
  // that finds the atlas dirty or its generation different.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  return true;
}

// Returns the texture an item samples, uploading it first when it is out of date. 0 means the item
// samples nothing and can join any batch. Uploading changes the texture bound to the active unit,
// so the caller has to bind its own again before drawing.
unsigned GlPainter::texture_for(const DrawItem& it, GlyphAtlas& atlas) {
  if (it.kind == DrawItem::Kind::Glyph) {
    if (atlas.dirty() || atlas_generation_ != atlas.generation()) {
      glBindTexture(GL_TEXTURE_2D, atlas_tex_);
      // Rows of one-byte pixels need not end on a multiple of four bytes, which is GL's default
      // row alignment. The default is put back afterwards for other uploads.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphAtlas::kSize, GlyphAtlas::kSize, GL_RED, GL_UNSIGNED_BYTE,
                      atlas.pixels().data());
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      atlas.mark_clean();
      atlas_generation_ = atlas.generation();
    }
    return atlas_tex_;
  }
  if (it.kind == DrawItem::Kind::Shape) return 0;
  if (it.texture) return it.texture;
  const Picture* p = it.picture;
  // Pixels must cover width * height * 4 bytes, or the upload below would read past the end of the
  // buffer. The cast comes first so that the product is computed in size_t.
  if (!p || p->width <= 0 || p->height <= 0 || p->rgba.size() < static_cast<size_t>(p->width) * p->height * 4) return white_tex_;
  Tex& t = textures_[p->serial];
  if (!t.id) glGenTextures(1, &t.id);
  // `used` is 0 only for a new entry, since draw raises frame_ before coming here. Without that
  // test, a picture whose version is 0 would match the new entry's 0 and never be uploaded.
  if (t.version != p->version || t.used == 0) {
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p->width, p->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p->rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, p->smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, p->smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.version = p->version;
  }
  t.used = frame_;
  return t.id;
}

void GlPainter::draw(const DrawList& list, GlyphAtlas& atlas, int width, int height) {
  // Counts every call, empty lists included, so the first frame is 1 and 0 stays free to mean "not
  // uploaded yet" in texture_for.
  ++frame_;
  if (list.empty() || !init()) return;

  // Keep the renderer's state as it was.
  GLint old_program = 0, old_vao = 0, old_tex = 0, old_active = 0, old_viewport[4] = {0, 0, 0, 0};
  GLint old_src_rgb = 0, old_dst_rgb = 0, old_src_a = 0, old_dst_a = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &old_program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &old_vao);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &old_active);
  // Unit 0 is selected before its binding is read, so that old_tex belongs to the unit the painter
  // uses; the unit that was active is already saved.
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_tex);
  glGetIntegerv(GL_VIEWPORT, old_viewport);
  glGetIntegerv(GL_BLEND_SRC_RGB, &old_src_rgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &old_dst_rgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &old_src_a);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &old_dst_a);
  const GLboolean old_blend = glIsEnabled(GL_BLEND), old_depth = glIsEnabled(GL_DEPTH_TEST),
                  old_cull = glIsEnabled(GL_CULL_FACE), old_scissor = glIsEnabled(GL_SCISSOR_TEST);

  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of 1: a half-transparent item over an empty target leaves
  // alpha 0.5, where the colour factor would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(u_screen_, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(u_tex_, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);

  // Batches: runs of items that share a texture and a clip (shapes fit any texture).
  size_t i = 0;
  while (i < list.size()) {
    // Stays 0 while the batch holds only shapes; the first textured item settles it. Shape, glyph,
    // shape, glyph makes one batch, and a picture after them starts the next. Items are not
    // reordered, because later ones must paint over earlier ones.
    unsigned tex = 0;
    const bool has_clip = list[i].has_clip;
    const Rect clip = list[i].clip;
    vertices_.clear();
    size_t j = i;
    for (; j < list.size(); ++j) {
      const DrawItem& it = list[j];
      if (it.has_clip != has_clip || (has_clip && !(it.clip == clip))) break;
      const unsigned t = texture_for(it, atlas);
      // The item that ends a batch is looked up again as the first of the next one; by then its
      // texture is up to date, so the second lookup uploads nothing.
      if (t && tex && t != tex) break;
      if (t) tex = t;
      const float mode = it.kind == DrawItem::Kind::Shape ? 0.0f : it.kind == DrawItem::Kind::Picture ? 1.0f : 2.0f;
      // Soft edges spread beyond the rectangle.
      const Vec2 grow(it.softness);
      const Vec2 lo = it.rect.min - grow, hi = it.rect.max() + grow;
      // Taken from the rectangle before it grows, so distances are still measured from its real
      // edge: softness 8 on a 100 by 50 panel draws a 116 by 66 quad with half size (50, 25).
      const Vec2 centre = it.rect.center(), half = it.rect.size * 0.5f;
      const Vec2 uv0 = it.uv.min, uv1 = it.uv.max();
      // The picture's top row (v = uv0.y) goes at the top of the rectangle.
      const Vec2 p00(lo.x, lo.y), p10(hi.x, lo.y), p01(lo.x, hi.y), p11(hi.x, hi.y);
      const Vec2 t00(uv0.x, uv1.y), t10(uv1.x, uv1.y), t01(uv0.x, uv0.y), t11(uv1.x, uv0.y);
      push_vertex(vertices_, p00, t00, it, centre, half, mode);
      push_vertex(vertices_, p10, t10, it, centre, half, mode);
      push_vertex(vertices_, p11, t11, it, centre, half, mode);
      push_vertex(vertices_, p00, t00, it, centre, half, mode);
      push_vertex(vertices_, p11, t11, it, centre, half, mode);
      push_vertex(vertices_, p01, t01, it, centre, half, mode);
    }
    if (has_clip) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<GLint>(std::floor(clip.min.x)), static_cast<GLint>(std::floor(clip.min.y)),
                static_cast<GLsizei>(std::ceil(clip.size.x)), static_cast<GLsizei>(std::ceil(clip.size.y)));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // Binds here, after the whole batch is gathered, because texture_for may have left another
    // texture bound.
    glBindTexture(GL_TEXTURE_2D, tex ? tex : white_tex_);
    // Gives the buffer new storage for each batch, so earlier draws that still read the old
    // contents are not disturbed.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size() / kFloats));
    i = j;
  }

  // Pictures not drawn for a while give their textures back.
  for (auto it = textures_.begin(); it != textures_.end();) {
    // Age is counted in draw calls, not time: a picture last drawn in frame 100 is dropped in
    // frame 701. If it is drawn again later, texture_for makes a new entry and uploads it afresh.
    // An empty list returns before this sweep.
    if (frame_ - it->second.used > 600) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }

  glBindVertexArray(static_cast<GLuint>(old_vao));
  glUseProgram(static_cast<GLuint>(old_program));
  // Must come before the active unit is restored, since it rebinds the texture of unit 0.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(old_tex));
  glActiveTexture(static_cast<GLenum>(old_active));
  glViewport(old_viewport[0], old_viewport[1], old_viewport[2], old_viewport[3]);
  glBlendFuncSeparate(static_cast<GLenum>(old_src_rgb), static_cast<GLenum>(old_dst_rgb), static_cast<GLenum>(old_src_a),
                      static_cast<GLenum>(old_dst_a));
  old_blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  old_depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  old_cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
  old_scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
}

// Zeroing the names makes a second call harmless and lets the next draw build everything again
// through init. The generation goes back to -1 so that a new atlas texture is filled even when the
// atlas itself has not changed. failed_ is kept, so a painter whose shader failed stays off.
void GlPainter::release() {
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
  textures_.clear();
  if (atlas_tex_) glDeleteTextures(1, &atlas_tex_);
  if (white_tex_) glDeleteTextures(1, &white_tex_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
  atlas_tex_ = white_tex_ = vbo_ = vao_ = program_ = 0;
  atlas_generation_ = -1;
}

}  // namespace gy::ui
