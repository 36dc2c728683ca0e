#pragma once
// Fonts and text layout. Texts are UTF-8; each character comes from the first font that has it
// (DejaVu Sans for Latin, Cyrillic and Greek, WenQuanYi Micro Hei for Chinese), so mixed texts
// work. Glyph pictures are rasterised on demand into one grey-scale atlas that the painter uploads.
// Sizes are pixels per em.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/geometry.h"

namespace gy::ui {

std::vector<std::string> default_font_paths();

// One glyph's place in the atlas.
struct AtlasGlyph {
  Rect uv;          // 0..1 in the atlas, v grows downward (row 0 is the top row)
  Vec2 offset{0};   // from the pen on the baseline to the picture's bottom-left, pixels, y up
  Vec2 size{0};     // pixels
};

class GlyphAtlas {
 public:
  static constexpr int kSize = 1024;
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  bool dirty() const { return dirty_; }
  void mark_clean() { dirty_ = false; }
  // Bumped each time the atlas is emptied to make room; older uv rectangles are then stale.
  int generation() const { return generation_; }

 private:
  friend class FontLibrary;
  // Finds room for a w x h picture; false when the atlas is full.
  bool allocate(int w, int h, int& x, int& y);
  void reset();
  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize, 0);
  std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_h_ = 0;
  bool dirty_ = true;
  int generation_ = 0;
};

struct ShapedChar {
  char32_t cp = 0;
  int face = -1;   // -1: nothing to draw (a line break)
  int glyph = 0;
  float advance = 0;
};

// A text laid out in lines: pen positions relative to the top-left of the text block, y up (so
// baselines are at negative y).
struct TextLayout {
  struct Glyph {
    int face, glyph;
    Vec2 pen;
  };
  std::vector<Glyph> glyphs;
  std::vector<float> line_widths;
  std::vector<size_t> line_starts;  // index into glyphs where each line begins
  float line_height = 0;
  float ascent = 0;
  float pixel_size = 0;
  Vec2 size{0};      // width of the widest line, height of all lines
  int missing = 0;   // characters no font has
  int split_words = 0;  // lines that had to break inside a word (it was wider than the line)
};

class FontLibrary {
 public:
  explicit FontLibrary(std::vector<std::string> paths = default_font_paths());
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Fonts load on first use. False when none could be read (texts then draw nothing).
  bool ok();
  const std::string& error() const { return error_; }
  int face_count();

  // The font and glyph for a code point; face -1 when no font has it.
  ShapedChar shape(char32_t cp, float px);
  float kerning(const ShapedChar& a, const ShapedChar& b, float px);
  float ascent(float px);
  float descent(float px);  // positive, below the baseline
  float line_height(float px);

  // Lays out `text` at `px` pixels per em; breaks lines at "\n" and, when max_width > 0, between
  // words (and between Chinese characters) so that no line is wider than max_width.
  TextLayout layout(std::string_view text, float px, float max_width = 0, float line_spacing = 1);
  // The width in pixels of `text` on one line.
  float measure(std::string_view text, float px);

  // The glyph's picture in the atlas, rasterised now if needed.
  const AtlasGlyph& glyph(int face, int glyph, int px);
  GlyphAtlas& atlas() { return atlas_; }

 private:
  struct Face;
  void load();
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<Face>> faces_;
  bool loaded_ = false;
  std::string error_;
  GlyphAtlas atlas_;
};

}  // namespace gy::ui
