/*
 * Loads the fonts with stb_truetype, measures and wraps text, and rasterises glyphs into the
 * shared atlas. Text goes through shape(), which picks a font and a glyph for each code point, and
 * layout() turns the shaped characters into pen positions. glyph() later returns the atlas picture
 * for a face, glyph and pixel size, making it on first request. Face indices link these steps and
 * refer to the fonts that loaded, in path order. The atlas empties itself when full, so uv
 * rectangles hold only while its generation stays the same.
 */
#include "platform/ui/font.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/ui/utf8.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gy::ui {

// Order is priority: shape() takes the first font that has the character, and the line metrics
// come from the first one loaded.
std::vector<std::string> default_font_paths() {
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
}

struct FontLibrary::Face {
  std::vector<unsigned char> data;
  // Points into `data`, so those bytes must stay unchanged as long as the face is used.
  stbtt_fontinfo info{};
  float units_ascent = 0, units_descent = 0, units_gap = 0;
  float em_scale(float px) const { return stbtt_ScaleForMappingEmToPixels(&info, px); }
};

FontLibrary::FontLibrary(std::vector<std::string> paths) : paths_(std::move(paths)) {}
// Defined here because destroying the faces needs the complete Face type, which the header only
// declares.
FontLibrary::~FontLibrary() = default;

void FontLibrary::load() {
  if (loaded_) return;
  // Set before reading, so a failed load is not tried again on every call.
  loaded_ = true;
  for (const std::string& path : paths_) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error_ += "cannot read font " + path + "; ";
      continue;
    }
    auto f = std::make_unique<Face>();
    f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Index 0 picks the first font when the file is a collection (.ttc).
    const int offset = stbtt_GetFontOffsetForIndex(f->data.data(), 0);
    if (f->data.size() < 12 || offset < 0 || !stbtt_InitFont(&f->info, f->data.data(), offset)) {
      error_ += "not a font file: " + path + "; ";
      continue;
    }
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&f->info, &a, &d, &g);
    f->units_ascent = static_cast<float>(a);
    // The font gives descent as a negative number below the baseline; it is stored positive so
    // that line_height() can add it.
    f->units_descent = static_cast<float>(-d);
    f->units_gap = static_cast<float>(g);
    faces_.push_back(std::move(f));
  }
}

bool FontLibrary::ok() {
  load();
  return !faces_.empty();
}

int FontLibrary::face_count() {
  load();
  return static_cast<int>(faces_.size());
}

ShapedChar FontLibrary::shape(char32_t cp, float px) {
  load();
  ShapedChar s;
  s.cp = cp;
  // A line break keeps face -1 and advance 0, so it adds neither a glyph nor width.
  if (cp == '\n') return s;
  for (size_t i = 0; i < faces_.size(); ++i) {
    const int g = stbtt_FindGlyphIndex(&faces_[i]->info, static_cast<int>(cp));
    // Glyph 0 means the font lacks the character, so the next font is tried.
    if (g == 0) continue;
    s.face = static_cast<int>(i);
    s.glyph = g;
    break;
  }
  if (s.face < 0 && !faces_.empty()) s.face = 0;  // the first font's "missing" box
  if (s.face >= 0) {
    int adv = 0, lsb = 0;
    const Face& f = *faces_[static_cast<size_t>(s.face)];
    stbtt_GetGlyphHMetrics(&f.info, s.glyph, &adv, &lsb);
    s.advance = static_cast<float>(adv) * f.em_scale(px);
  }
  return s;
}

float FontLibrary::kerning(const ShapedChar& a, const ShapedChar& b, float px) {
  // Glyph numbers mean something only within one font, so pairs from different fonts get no
  // kerning. The face -1 test also covers the blank `prev` that measure() starts each line with.
  if (a.face < 0 || a.face != b.face) return 0;
  const Face& f = *faces_[static_cast<size_t>(a.face)];
  return static_cast<float>(stbtt_GetGlyphKernAdvance(&f.info, a.glyph, b.glyph)) * f.em_scale(px);
}

float FontLibrary::ascent(float px) {
  load();
  return faces_.empty() ? px * 0.8f : faces_[0]->units_ascent * faces_[0]->em_scale(px);
}

float FontLibrary::descent(float px) {
  load();
  return faces_.empty() ? px * 0.2f : faces_[0]->units_descent * faces_[0]->em_scale(px);
}

float FontLibrary::line_height(float px) {
  load();
  if (faces_.empty()) return px * 1.2f;
  const Face& f = *faces_[0];
  return (f.units_ascent + f.units_descent + f.units_gap) * f.em_scale(px);
}

namespace {
bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
// Characters between which a line may break without a space (Chinese, Japanese kana, full-width
// punctuation).
bool breaks_anywhere(char32_t c) {
  // Hangul syllables lie outside these ranges, so Korean text wraps at spaces only.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FFFF);
}
// Punctuation that never starts a line, and brackets that never end one.
bool closes(char32_t c) {
  static constexpr std::u32string_view set = U"!),.:;?]}\u3001\u3002\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\u300D\u300F\u3011\u2026\u00BB";
  return set.find(c) != std::u32string_view::npos;
}
bool opens(char32_t c) {
  static constexpr std::u32string_view set = U"([{\uFF08\u300C\u300E\u3010\u00AB";
  return set.find(c) != std::u32string_view::npos;
}
}  // namespace

// Shapes the whole text first, then chooses line ranges, then places glyphs. Empty text still
// gives one empty line, and so does the end of a text after a final newline: "a\n" is two lines
// high.
TextLayout FontLibrary::layout(std::string_view text, float px, float max_width, float line_spacing) {
  TextLayout out;
  out.pixel_size = px;
  if (px <= 0) return out;
  load();
  out.line_height = line_height(px) * (line_spacing > 0 ? line_spacing : 1);
  out.ascent = ascent(px);

  std::vector<ShapedChar> chars;
  for (size_t i = 0; i < text.size();) {
    ShapedChar s = shape(next_code_point(text, i), px);
    if (s.cp != '\n' && s.face >= 0 && s.glyph == 0) ++out.missing;
    chars.push_back(s);
  }

  // Break into lines: each line is [begin, end) of `chars`.
  std::vector<std::pair<size_t, size_t>> lines;
  size_t begin = 0;
  while (begin <= chars.size()) {
    float x = 0;
    size_t i = begin, last_break = std::string::npos;
    bool hard = false;
    for (; i < chars.size(); ++i) {
      const ShapedChar& c = chars[i];
      if (c.cp == '\n') {
        hard = true;
        break;
      }
      const float adv = c.advance + (i > begin ? kerning(chars[i - 1], c, px) : 0);
      // `i > begin` leaves at least one character on each wrapped line, so the loop advances even
      // when max_width is narrower than a glyph. Spaces may overhang the limit, since they draw
      // nothing.
      if (max_width > 0 && i > begin && x + adv > max_width + 0.01f && !is_space(c.cp)) {
        // Goes back to the last allowed break. With every advance 10, no kerning and max_width 40,
        // "ab cd" overflows at "d" (50), so the line ends after the space and "cd" starts the
        // next.
        if (last_break != std::string::npos && last_break > begin) i = last_break;
        else ++out.split_words;
        break;
      }
      x += adv;
      // May the line break between this character and the next?
      const char32_t next = i + 1 < chars.size() ? chars[i + 1].cp : 0;
      if (is_space(c.cp) || ((breaks_anywhere(c.cp) || breaks_anywhere(next)) && !closes(next) && !opens(c.cp)))
        last_break = i + 1;
    }
    lines.emplace_back(begin, i);
    if (i >= chars.size()) break;
    begin = hard ? i + 1 : i;
    // A wrapped line swallows the spaces where it broke.
    if (!hard)
      while (begin < chars.size() && is_space(chars[begin].cp)) ++begin;
    if (hard && begin == chars.size()) {
      lines.emplace_back(begin, begin);
      break;
    }
  }

  // Baselines run downward from the top of the block: with ascent 15 and line height 20 they are
  // at -15, -35 and so on.
  float y = -out.ascent;
  for (auto [b, e] : lines) {
    // Spaces add no glyph, so this index counts drawn glyphs and not characters; an empty line
    // shares its start with the next one.
    out.line_starts.push_back(out.glyphs.size());
    float x = 0, width = 0;
    for (size_t i = b; i < e; ++i) {
      const ShapedChar& c = chars[i];
      if (i > b) x += kerning(chars[i - 1], c, px);
      if (c.face >= 0 && !is_space(c.cp)) out.glyphs.push_back({c.face, c.glyph, Vec2(x, y)});
      x += c.advance;
      // Trailing spaces move the pen but are left out of the width.
      if (!is_space(c.cp)) width = x;
    }
    out.line_widths.push_back(width);
    out.size.x = std::max(out.size.x, width);
    y -= out.line_height;
  }
  out.size.y = static_cast<float>(lines.size()) * out.line_height;
  return out;
}

// Returns the widest of the lines separated by "\n", without wrapping. Unlike layout(), it counts
// trailing spaces.
float FontLibrary::measure(std::string_view text, float px) {
  float w = 0, x = 0;
  ShapedChar prev;
  for (size_t i = 0; i < text.size();) {
    ShapedChar c = shape(next_code_point(text, i), px);
    if (c.cp == '\n') {
      x = 0;
      prev = ShapedChar{};
      continue;
    }
    x += kerning(prev, c, px) + c.advance;
    w = std::max(w, x);
    prev = c;
  }
  return w;
}

// ---- the atlas ----

void GlyphAtlas::reset() {
  // glyph() relies on unwritten pixels being zero for the empty border around each picture.
  std::fill(pixels_.begin(), pixels_.end(), 0);
  glyphs_.clear();
  shelf_x_ = shelf_y_ = shelf_h_ = 0;
  dirty_ = true;
  ++generation_;
}

// Fills rows from left to right, each as tall as its tallest picture. With shelf_x_ at 1000, a
// picture 30 wide passes 1024 and opens a new row below. Only the last row takes pictures, so its
// height can still grow without overlap.
bool GlyphAtlas::allocate(int w, int h, int& x, int& y) {
  if (w > kSize || h > kSize) return false;
  if (shelf_x_ + w > kSize) {
    shelf_y_ += shelf_h_;
    shelf_x_ = 0;
    shelf_h_ = 0;
  }
  if (shelf_y_ + h > kSize) return false;
  x = shelf_x_;
  y = shelf_y_;
  shelf_x_ += w;
  shelf_h_ = std::max(shelf_h_, h);
  return true;
}

// The returned reference lasts until the atlas is next reset, which any later call for a new glyph
// can cause.
const AtlasGlyph& FontLibrary::glyph(int face, int glyph, int px) {
  static const AtlasGlyph none{};
  load();
  if (face < 0 || face >= static_cast<int>(faces_.size()) || px <= 0 || px > 512) return none;
  // Face, size and glyph occupy separate bits; the size limit of 512 keeps px below the face bits.
  const uint64_t key = (static_cast<uint64_t>(face) << 48) | (static_cast<uint64_t>(px) << 32) | static_cast<uint32_t>(glyph);
  if (auto it = atlas_.glyphs_.find(key); it != atlas_.glyphs_.end()) return it->second;

  const Face& f = *faces_[static_cast<size_t>(face)];
  const float scale = f.em_scale(static_cast<float>(px));
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&f.info, glyph, scale, scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  AtlasGlyph g;
  // The bitmap box has y downward, so its bottom edge is negated: y1 = 2 puts the picture's bottom
  // 2 pixels below the baseline.
  g.offset = Vec2(static_cast<float>(x0), static_cast<float>(-y1));
  g.size = Vec2(static_cast<float>(w), static_cast<float>(h));
  // A glyph without an outline, such as a space, takes no room but is still cached.
  if (w > 0 && h > 0) {
    int ax = 0, ay = 0;
    // The 2 extra pixels leave a one-pixel empty border on each side, so neighbours do not bleed
    // in when the texture is filtered.
    if (!atlas_.allocate(w + 2, h + 2, ax, ay)) {
      atlas_.reset();
      if (!atlas_.allocate(w + 2, h + 2, ax, ay)) return none;
    }
    unsigned char* dst = atlas_.pixels_.data() + static_cast<size_t>(ay + 1) * GlyphAtlas::kSize + (ax + 1);
    stbtt_MakeGlyphBitmap(&f.info, dst, w, h, GlyphAtlas::kSize, scale, scale, glyph);
    const float inv = 1.0f / GlyphAtlas::kSize;
    g.uv = Rect{Vec2(static_cast<float>(ax + 1), static_cast<float>(ay + 1)) * inv,
                Vec2(static_cast<float>(w), static_cast<float>(h)) * inv};
    atlas_.dirty_ = true;
  }
  return atlas_.glyphs_.emplace(key, g).first->second;
}

}  // namespace gy::ui
