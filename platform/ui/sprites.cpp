/*
 * Draws the built-in icons, decodes image files and keeps pictures by name. An icon is a signed
 * distance function composed from a few shapes; make_icon samples it at every pixel centre and
 * turns the distance into alpha on white. SpriteLibrary::find returns a stored picture first and
 * only then draws an "icon:" name, storing the result so later lookups share it. The icon table
 * and the name list are built on first use and kept for the life of the program.
 */
#include "platform/ui/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/math.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gy::ui {

namespace {

// Signed distances in icon space: [-1, 1] on both axes, y up; negative inside.
using Sdf = std::function<float(Vec2)>;

float sd_circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float sd_box(Vec2 p, Vec2 c, Vec2 half, float round = 0) {
  const Vec2 q = glm::abs(p - c) - half + Vec2(round);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

// The distance to the nearest point of the segment less half the thickness, which gives round
// ends. The two ends must differ, or the division is 0 by 0.
float sd_segment(Vec2 p, Vec2 a, Vec2 b, float thickness) {
  const Vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - thickness * 0.5f;
}

// Takes the smallest squared distance to an edge, with one root at the end, and flips the sign at
// each edge crossed by a level ray from p. Either winding works, but v must not be empty and
// neighbouring points must differ.
float sd_polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    // All true is an edge crossed going up, all false one going down. Pairing >= with < treats a
    // corner level with p as below it, so the two edges meeting there agree.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// The part of a ring (centre c, radius r, thickness t) from angle a0 to a1 degrees, counter-clockwise from +x.
float sd_arc(Vec2 p, Vec2 c, float r, float t, float a0, float a1) {
  const Vec2 q = p - c;
  float ang = std::atan2(q.y, q.x) * kRad2Deg;
  if (ang < 0) ang += 360;
  // When a0 is larger the arc runs through 0: 300 to 180 covers 300 to 360 and 0 to 180.
  const bool inside = a0 <= a1 ? (ang >= a0 && ang <= a1) : (ang >= a0 || ang <= a1);
  if (inside) return std::abs(glm::length(q) - r) - t * 0.5f;
  const Vec2 e0 = c + r * Vec2(std::cos(a0 * kDeg2Rad), std::sin(a0 * kDeg2Rad));
  const Vec2 e1 = c + r * Vec2(std::cos(a1 * kDeg2Rad), std::sin(a1 * kDeg2Rad));
  // Beyond the ends the nearer end point counts, which rounds the caps.
  return std::min(glm::length(p - e0), glm::length(p - e1)) - t * 0.5f;
}

float join(float a, float b) { return std::min(a, b); }
// Negating b swaps its inside and outside, so only what lies in a and outside b stays negative.
float cut(float a, float b) { return std::max(a, -b); }

Vec2 rot(Vec2 p, float deg) {
  const float c = std::cos(deg * kDeg2Rad), s = std::sin(deg * kDeg2Rad);
  return Vec2(c * p.x - s * p.y, s * p.x + c * p.y);
}

std::vector<Vec2> star_points() {
  std::vector<Vec2> v;
  for (int i = 0; i < 10; ++i) {
    const float a = (90 + 36.0f * static_cast<float>(i)) * kDeg2Rad;
    const float r = i % 2 == 0 ? 0.9f : 0.38f;
    v.emplace_back(r * std::cos(a), r * std::sin(a) - 0.05f);
  }
  return v;
}

// Taking a constant off a distance, as several entries do, grows the shape by that much and rounds
// its corners. Order matters around cuts: a part joined after a cut is not cut by it.
const std::map<std::string, Sdf>& icons() {
  static const std::map<std::string, Sdf> table = {
      {"play", [](Vec2 p) { return sd_polygon(p, {{-0.45f, -0.65f}, {0.7f, 0}, {-0.45f, 0.65f}}) - 0.04f; }},
      {"pause", [](Vec2 p) { return join(sd_box(p, {-0.32f, 0}, {0.16f, 0.62f}, 0.05f), sd_box(p, {0.32f, 0}, {0.16f, 0.62f}, 0.05f)); }},
      {"stop", [](Vec2 p) { return sd_box(p, {0, 0}, {0.55f, 0.55f}, 0.1f); }},
      {"close", [](Vec2 p) { return join(sd_segment(p, {-0.55f, -0.55f}, {0.55f, 0.55f}, 0.24f), sd_segment(p, {-0.55f, 0.55f}, {0.55f, -0.55f}, 0.24f)); }},
      {"plus", [](Vec2 p) { return join(sd_segment(p, {-0.62f, 0}, {0.62f, 0}, 0.26f), sd_segment(p, {0, -0.62f}, {0, 0.62f}, 0.26f)); }},
      {"minus", [](Vec2 p) { return sd_segment(p, {-0.62f, 0}, {0.62f, 0}, 0.26f); }},
      // A picture that could not be shown: a frame with hills and a sun, split by a crack.
      {"broken", [](Vec2 p) {
         // The absolute value keeps only the outline: a band 0.06 to each side of the box's edge.
         float d = std::abs(sd_box(p, {0, 0}, {0.72f, 0.56f}, 0.08f)) - 0.06f;
         d = join(d, sd_polygon(p, {{-0.56f, -0.42f}, {-0.2f, 0.08f}, {0.06f, -0.2f}, {0.28f, 0.02f}, {0.56f, -0.42f}}));
         d = join(d, sd_circle(p, {0.32f, 0.3f}, 0.11f));
         // The crack is built apart and cut last, so it splits frame, hills and sun alike.
         float crack = sd_segment(p, {0.02f, 0.7f}, {-0.1f, 0.22f}, 0.05f);
         crack = join(crack, sd_segment(p, {-0.1f, 0.22f}, {0.1f, -0.1f}, 0.05f));
         crack = join(crack, sd_segment(p, {0.1f, -0.1f}, {-0.04f, -0.7f}, 0.05f));
         return cut(d, crack);
       }},
      {"check", [](Vec2 p) { return join(sd_segment(p, {-0.62f, 0.02f}, {-0.18f, -0.45f}, 0.24f), sd_segment(p, {-0.18f, -0.45f}, {0.66f, 0.5f}, 0.24f)); }},
      {"left", [](Vec2 p) { return sd_polygon(p, {{0.45f, -0.7f}, {0.45f, 0.7f}, {-0.6f, 0}}) - 0.05f; }},
      {"right", [](Vec2 p) { return sd_polygon(p, {{-0.45f, 0.7f}, {-0.45f, -0.7f}, {0.6f, 0}}) - 0.05f; }},
      {"up", [](Vec2 p) { return sd_polygon(p, {{-0.7f, -0.45f}, {0.7f, -0.45f}, {0, 0.6f}}) - 0.05f; }},
      {"down", [](Vec2 p) { return sd_polygon(p, {{0.7f, 0.45f}, {-0.7f, 0.45f}, {0, -0.6f}}) - 0.05f; }},
      {"menu", [](Vec2 p) {
         float d = sd_segment(p, {-0.6f, 0.5f}, {0.6f, 0.5f}, 0.2f);
         d = join(d, sd_segment(p, {-0.6f, 0}, {0.6f, 0}, 0.2f));
         return join(d, sd_segment(p, {-0.6f, -0.5f}, {0.6f, -0.5f}, 0.2f));
       }},
      {"gear", [](Vec2 p) {
         float d = sd_circle(p, {0, 0}, 0.58f);
         // Turning the point by -45 degrees a step places the same tooth at 0, 45, 90 and so on.
         // Teeth start at 0.48, inside the body's 0.58, so no gap shows.
         for (int i = 0; i < 8; ++i) d = join(d, sd_box(rot(p, -45.0f * static_cast<float>(i)), {0.68f, 0}, {0.2f, 0.14f}, 0.04f));
         return cut(d, sd_circle(p, {0, 0}, 0.24f));
       }},
      {"rotate", [](Vec2 p) {
         // Leaves a gap from 330 through 0 to 60 degrees; the arrowhead sits on the 60 degree end.
         const float d = sd_arc(p, {0, 0}, 0.58f, 0.2f, 60, 330);
         return join(d, sd_polygon(p, {{0.05f, 0.3f}, {0.55f, 0.85f}, {0.62f, 0.18f}}) - 0.02f);
       }},
      {"trash", [](Vec2 p) {
         float d = sd_polygon(p, {{-0.5f, 0.42f}, {0.5f, 0.42f}, {0.4f, -0.78f}, {-0.4f, -0.78f}}) - 0.03f;
         d = join(d, sd_box(p, {0, 0.58f}, {0.66f, 0.08f}, 0.04f));
         d = join(d, sd_box(p, {0, 0.72f}, {0.2f, 0.08f}, 0.04f));
         for (float x : {-0.2f, 0.0f, 0.2f}) d = cut(d, sd_segment(p, {x, 0.25f}, {x * 0.8f, -0.6f}, 0.08f));
         return d;
       }},
      {"lock", [](Vec2 p) {
         float d = sd_box(p, {0, -0.3f}, {0.58f, 0.45f}, 0.1f);
         d = join(d, sd_arc(p, {0, 0.2f}, 0.36f, 0.18f, 0, 180));
         // The legs carry the shackle down to 0.05, below the body's top at 0.15, so they join it.
         d = join(d, sd_segment(p, {-0.36f, 0.2f}, {-0.36f, 0.05f}, 0.18f));
         d = join(d, sd_segment(p, {0.36f, 0.2f}, {0.36f, 0.05f}, 0.18f));
         return cut(d, sd_circle(p, {0, -0.28f}, 0.12f));
       }},
      {"save", [](Vec2 p) {
         float d = sd_polygon(p, {{-0.72f, -0.72f}, {0.72f, -0.72f}, {0.72f, 0.45f}, {0.45f, 0.72f}, {-0.72f, 0.72f}}) - 0.03f;
         d = cut(d, sd_box(p, {-0.05f, 0.45f}, {0.4f, 0.2f}));
         return cut(d, sd_box(p, {0, -0.32f}, {0.45f, 0.26f}, 0.04f));
       }},
      {"load", [](Vec2 p) {
         float d = sd_box(p, {0, -0.15f}, {0.75f, 0.5f}, 0.08f);
         return join(d, sd_box(p, {-0.42f, 0.4f}, {0.33f, 0.14f}, 0.06f));
       }},
      {"camera", [](Vec2 p) {
         float d = sd_box(p, {0, -0.1f}, {0.78f, 0.5f}, 0.12f);
         d = join(d, sd_box(p, {-0.15f, 0.46f}, {0.25f, 0.12f}, 0.05f));
         d = cut(d, sd_circle(p, {0, -0.1f}, 0.32f));
         // Joined after the cut, so the lens stays as a disc with a clear ring around it.
         return join(d, sd_circle(p, {0, -0.1f}, 0.17f));
       }},
      {"paint", [](Vec2 p) {
         float d = sd_circle(p, {0, -0.28f}, 0.42f);
         return join(d, sd_polygon(p, {{-0.4f, -0.12f}, {0.4f, -0.12f}, {0, 0.75f}}));
       }},
      {"fire", [](Vec2 p) {
         float d = join(sd_circle(p, {0, -0.3f}, 0.48f), sd_polygon(p, {{-0.46f, -0.18f}, {0.46f, -0.18f}, {0.12f, 0.85f}}));
         return cut(d, join(sd_circle(p, {0.02f, -0.42f}, 0.2f), sd_polygon(p, {{-0.18f, -0.38f}, {0.2f, -0.38f}, {0.08f, 0.1f}})));
       }},
      {"star", [](Vec2 p) {
         // Kept between calls, since this runs for each pixel.
         static const std::vector<Vec2> v = star_points();
         return sd_polygon(p, v) - 0.03f;
       }},
      {"coin", [](Vec2 p) {
         const float d = sd_circle(p, {0, 0}, 0.75f);
         return cut(d, std::abs(sd_circle(p, {0, 0}, 0.5f)) - 0.06f);
       }},
      {"home", [](Vec2 p) {
         float d = sd_polygon(p, {{-0.85f, 0.05f}, {0, 0.8f}, {0.85f, 0.05f}}) - 0.03f;
         d = join(d, sd_box(p, {0, -0.35f}, {0.55f, 0.42f}));
         return cut(d, sd_box(p, {0, -0.5f}, {0.15f, 0.27f}));
       }},
      {"info", [](Vec2 p) {
         const float d = sd_circle(p, {0, 0}, 0.85f);
         return cut(d, join(sd_circle(p, {0, 0.42f}, 0.12f), sd_segment(p, {0, 0.12f}, {0, -0.5f}, 0.2f)));
       }},
      {"question", [](Vec2 p) {
         const float d = sd_circle(p, {0, 0}, 0.85f);
         float q = sd_arc(p, {0, 0.2f}, 0.28f, 0.16f, 300, 180);
         q = join(q, sd_segment(p, {0.14f, -0.05f}, {0, -0.2f}, 0.16f));
         q = join(q, sd_circle(p, {0, -0.5f}, 0.1f));
         return cut(d, q);
       }},
      {"share", [](Vec2 p) {
         float d = join(sd_circle(p, {0.5f, 0.55f}, 0.2f), sd_circle(p, {0.5f, -0.55f}, 0.2f));
         d = join(d, sd_circle(p, {-0.5f, 0}, 0.2f));
         d = join(d, sd_segment(p, {-0.5f, 0}, {0.5f, 0.55f}, 0.1f));
         return join(d, sd_segment(p, {-0.5f, 0}, {0.5f, -0.55f}, 0.1f));
       }},
      {"undo", [](Vec2 p) {
         const float d = sd_arc(p, {0.05f, -0.1f}, 0.55f, 0.2f, 330, 150);
         return join(d, sd_polygon(p, {{-0.95f, 0.25f}, {-0.25f, 0.2f}, {-0.6f, -0.35f}}) - 0.02f);
       }},
      {"redo", [](Vec2 p) {
         // Flipping x reuses the undo shape; the numbers below match that entry and should change
         // with it.
         const Vec2 q(-p.x, p.y);
         const float d = sd_arc(q, {0.05f, -0.1f}, 0.55f, 0.2f, 330, 150);
         return join(d, sd_polygon(q, {{-0.95f, 0.25f}, {-0.25f, 0.2f}, {-0.6f, -0.35f}}) - 0.02f);
       }},
      {"mirror", [](Vec2 p) {
         float d = sd_polygon(p, {{-0.2f, -0.6f}, {-0.2f, 0.6f}, {-0.85f, -0.6f}}) - 0.02f;
         d = join(d, sd_polygon(p, {{0.2f, 0.6f}, {0.2f, -0.6f}, {0.85f, -0.6f}}) - 0.02f);
         for (float y : {-0.7f, -0.3f, 0.1f, 0.5f}) d = join(d, sd_segment(p, {0, y}, {0, y + 0.2f}, 0.1f));
         return d;
       }},
      {"joystick", [](Vec2 p) {
         float d = sd_box(p, {0, -0.62f}, {0.72f, 0.16f}, 0.12f);
         d = join(d, sd_segment(p, {0, -0.5f}, {0.18f, 0.25f}, 0.16f));
         return join(d, sd_circle(p, {0.2f, 0.42f}, 0.28f));
       }},
      {"eye", [](Vec2 p) {
         // The larger distance keeps only the overlap of two circles, a lens reaching 0.4 above
         // and below the middle.
         const float almond = std::max(sd_circle(p, {0, -0.55f}, 0.95f), sd_circle(p, {0, 0.55f}, 0.95f));
         return join(cut(almond, sd_circle(p, {0, 0}, 0.34f)), sd_circle(p, {0, 0}, 0.2f));
       }},
  };
  return table;
}

}  // namespace

// The atomic step gives each caller its own number, also across threads, counting from 1.
uint64_t next_picture_serial() {
  static std::atomic<uint64_t> n{0};
  return ++n;
}

const std::vector<std::string>& icon_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    // The map is ordered by key, so the names come out sorted.
    for (auto& [k, v] : icons()) n.push_back(k);
    return n;
  }();
  return names;
}

std::shared_ptr<Picture> make_icon(const std::string& name, int size) {
  auto it = icons().find(name);
  // Unknown names and sizes outside 1 to 1024 give null.
  if (it == icons().end() || size <= 0 || size > 1024) return nullptr;
  auto pic = std::make_shared<Picture>();
  pic->width = pic->height = size;
  // Everything starts as opaque white and only alpha is written below, so edge pixels keep a white
  // colour.
  pic->rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  const float px = 2.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Rows run top to bottom; icon space has y up.
      const Vec2 p((static_cast<float>(x) + 0.5f) * px - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * px);
      const float d = it->second(p);
      // px is one pixel in icon units, so coverage fades across one pixel centred on the edge. At
      // size 64, px is 0.03125; a centre 0.0078125 outside gets 0.25, stored as 64.
      const float cover = std::clamp(0.5f - d / px, 0.0f, 1.0f);
      pic->rgba[(static_cast<size_t>(y) * size + x) * 4 + 3] = static_cast<uint8_t>(std::lround(cover * 255));
    }
  pic->version = 1;
  return pic;
}

std::shared_ptr<Picture> picture_from_rgb(int width, int height, const uint8_t* rgb, size_t size) {
  auto pic = std::make_shared<Picture>();
  // Bad input gives an unfilled Picture, not null. The length must cover three bytes a pixel, 12
  // for 2 by 2; the size limits keep the products within 32 bits.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || !rgb ||
      size < static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
    return pic;
  pic->width = width;
  pic->height = height;
  pic->rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    pic->rgba[i * 4 + 0] = rgb[i * 3 + 0];
    pic->rgba[i * 4 + 1] = rgb[i * 3 + 1];
    pic->rgba[i * 4 + 2] = rgb[i * 3 + 2];
    pic->rgba[i * 4 + 3] = 255;
  }
  pic->version = 1;
  return pic;
}

void SpriteLibrary::add(const std::string& name, std::shared_ptr<const Picture> p) {
  if (p) pictures_[name] = std::move(p);
}

bool SpriteLibrary::load_file(const std::string& name, const std::string& path, std::string* error) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the pixels RGBA whatever the file holds; n receives the file's own
  // count. Only PNG and JPEG decoding is compiled in.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    if (error) *error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot read the picture");
    return false;
  }
  auto pic = std::make_shared<Picture>();
  pic->width = w;
  pic->height = h;
  pic->rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  pic->version = 1;
  stbi_image_free(data);
  pictures_[name] = std::move(pic);
  return true;
}

std::shared_ptr<const Picture> SpriteLibrary::find(const std::string& name) {
  // A picture stored under a full icon name hides the built-in one.
  if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
  if (name.starts_with("icon:")) {
    // Skips the five characters of the prefix. A name that no icon has is not stored and ends in
    // null.
    auto pic = make_icon(name.substr(5));
    if (pic) {
      pictures_[name] = pic;
      return pic;
    }
  }
  return nullptr;
}

}  // namespace gy::ui
