#pragma once
// Draws an interface draw list with OpenGL 3.3 core: one small shader that fills rounded
// rectangles (with outline, soft shadow and radial fill), pictures and glyphs from the atlas.
// Every call needs the window's context current. It leaves depth testing, culling, blending,
// the scissor, the viewport, the program, the vertex array and texture unit 0 as it found them.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"

namespace gy::ui {

class GlPainter {
 public:
  GlPainter() = default;
  ~GlPainter() = default;  // the context may already be gone: release() frees the GL objects
  GlPainter(const GlPainter&) = delete;
  GlPainter& operator=(const GlPainter&) = delete;

  void draw(const DrawList& list, GlyphAtlas& atlas, int width, int height);
  void release();
  bool failed() const { return failed_; }

 private:
  bool init();
  unsigned texture_for(const DrawItem& it, GlyphAtlas& atlas);

  struct Tex {
    unsigned id = 0;
    uint64_t version = 0;
    long long used = 0;
  };
  unsigned program_ = 0, vao_ = 0, vbo_ = 0, atlas_tex_ = 0, white_tex_ = 0;
  int u_screen_ = -1, u_tex_ = -1;
  int atlas_generation_ = -1;
  bool failed_ = false;
  long long frame_ = 0;
  std::unordered_map<uint64_t, Tex> textures_;  // by picture serial
  std::vector<float> vertices_;
};

}  // namespace gy::ui
