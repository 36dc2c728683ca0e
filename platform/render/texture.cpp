/*
 * Makes RGBA pictures in memory, from a fill colour, an RGB image or a generated pattern chosen by
 * name. Colours go in as floats and are stored as bytes, with rows running bottom to top.
 * Generated pictures are built pixel by pixel through set_pixel, then kept in a locked cache, so
 * later requests for a name share one object.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/image/image.h"

namespace gy {

namespace {
// Rounds to nearest after clamping, so 0.5 gives 127.5 and is stored as 128.
uint8_t to_byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Unsigned arithmetic makes overflow wrap, and the result depends on x and y alone, so patterns
// come out the same on every run.
uint32_t hash2(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
}  // namespace

Texture::Texture(int w, int h, Color fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) set_pixel(x, y, fill);
}

// Writes outside the picture are ignored. The version is left alone, so edits to a texture already
// uploaded need changed() afterwards.
void Texture::set_pixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  p[0] = to_byte(c.r), p[1] = to_byte(c.g), p[2] = to_byte(c.b), p[3] = to_byte(c.a);
}

Color Texture::pixel(int x, int y) const {
  // An empty picture has no byte to read, and the clamps below would get an upper bound under
  // their lower one.
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

TexturePtr texture_from_image(const Image& img) {
  auto t = std::make_shared<Texture>(img.w, img.h);
  if (!img.valid()) return t;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Flips the rows: in a picture 4 high, y = 0 reads source row 3.
      const uint8_t* s = img.at(x, img.h - 1 - y);
      uint8_t* d = t->rgba.data() + (static_cast<size_t>(y) * img.w + x) * 4;
      d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    }
  return t;
}

namespace {

TexturePtr make_builtin(std::string_view name) {
  const int n = 64;
  auto t = std::make_shared<Texture>(n, n);
  t->name = std::string(name);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float noise = (hash2(x, y) & 255) / 255.0f;
      Color c{1, 1, 1, 1};
      if (name == "checker") {
        // Squares of 8 pixels: x = 0, y = 0 sums to 0 and gives 0.75, while x = 8 sums to 1 and
        // gives 1.
        const float v = ((x / 8 + y / 8) % 2) ? 1.0f : 0.75f;
        c = {v, v, v, 1};
      } else if (name == "grid") {
        const float v = (x % 16 == 0 || y % 16 == 0) ? 0.7f : 1.0f;
        c = {v, v, v, 1};
      } else if (name == "noise") {
        const float v = 0.85f + 0.15f * noise;
        c = {v, v, v, 1};
      } else if (name == "planks") {
        const int plank = y / 16;
        const float grain = 0.9f + 0.06f * std::sin(x * 0.6f + plank * 2.3f) + 0.04f * noise;
        const float v = (y % 16 == 0) ? 0.6f : grain;
        c = {v, v, v, 1};
      } else if (name == "bricks") {
        const int row = y / 8;
        // Odd rows shift by half a brick, moving the upright joints from x = 0, 16 to x = 8, 24.
        const int off = (row % 2) * 8;
        const bool mortar = y % 8 == 0 || (x + off) % 16 == 0;
        const float v = mortar ? 0.65f : 0.9f + 0.1f * noise;
        c = {v, v, v, 1};
      } else if (name == "lamp_lit" || name == "lamp_unlit") {
        // A lamp's glass: the reflector's rings behind it, bright when lit, dim when not.
        const float r = std::hypot(x - 31.5f, y - 31.5f) / 32.0f;
        const float rings = 0.5f + 0.5f * std::cos(r * 18.0f);
        const float v = name == "lamp_lit" ? 1.0f - 0.12f * r - 0.05f * rings : 0.28f + 0.1f * rings + 0.04f * noise;
        c = {v, v, v, 1};
      } else if (name == "blood_1" || name == "blood_2" || name == "blood_3") {
        // Red splashes on white (the material's colour shows through), more at each stage: a
        // splash is a blob around one of a few fixed points, growing with the stage.
        const int stage = name.back() - '0';
        float v = 1;
        for (int s = 0; s < stage * 3; ++s) {
          // The points depend on s but not on the stage, so each stage keeps the earlier splashes
          // and adds three. Stage 2 has 6 points of radius 8; the noise makes their edges ragged.
          const float sx = (hash2(s, 7) % n), sy = (hash2(11, s) % n);
          const float d = std::hypot(x - sx, y - sy) + 2.5f * noise;
          if (d < 4.0f + 2.0f * stage) v = 0;
        }
        c = v > 0 ? Color{1, 1, 1, 1} : Color{0.55f + 0.1f * noise, 0.04f, 0.03f, 1};
      } else if (name == "flat_normal") {
        c = {0.5f, 0.5f, 1.0f, 1};
      } else if (name == "bumps") {
        // Rounded studs, 4 a side: the tangent-space normal of a hemisphere in each cell.
        const float cx = (x % 16) - 7.5f, cy = (y % 16) - 7.5f;
        const float r2 = (cx * cx + cy * cy) / (6.5f * 6.5f);
        Vec3 nrm(0, 0, 1);
        // Beyond the stud's radius the normal stays straight out, which also keeps the square
        // root's argument positive.
        if (r2 < 1) nrm = glm::normalize(Vec3(cx / 6.5f, cy / 6.5f, std::sqrt(1 - r2)));
        c = {nrm.x * 0.5f + 0.5f, nrm.y * 0.5f + 0.5f, nrm.z * 0.5f + 0.5f, 1};
      } else {
        return nullptr;
      }
      t->set_pixel(x, y, c);
    }
  return t;
}

}  // namespace

TexturePtr builtin_texture(std::string_view name) {
  static std::mutex mu;
  static std::map<std::string, TexturePtr, std::less<>> cache;
  // Held while building too, so two threads asking for a new name cannot make two textures.
  std::lock_guard lock(mu);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  TexturePtr t = make_builtin(name);
  // Unknown names are not cached.
  if (t) cache.emplace(std::string(name), t);
  return t;
}

}  // namespace gy
