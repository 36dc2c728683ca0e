#pragma once
// Textures: RGBA pictures for materials (main texture, normal map). Built in code or from a
// picture; the backend uploads them when first drawn and again after changed().
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/gpu_slot.h"

namespace gy {

struct Image;

class Texture {
 public:
  Texture() = default;
  Texture(int width, int height, Color fill = {});

  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows bottom to top as GL wants them, 4 bytes a pixel
  bool linear_filter = true;
  bool repeat = true;
  bool mipmaps = true;

  void set_pixel(int x, int y, Color c);
  Color pixel(int x, int y) const;  // (0, 0) is the bottom-left pixel; clamped to the picture
  void changed() { ++version_; }
  uint64_t version() const { return version_; }
  mutable GpuSlot gpu;

 private:
  uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

// A texture from an RGB picture (rows top to bottom, as Image keeps them).
TexturePtr texture_from_image(const Image& img);

// Small generated textures the content can name: "checker", "grid", "noise", "planks", "bricks",
// "lamp_lit" and "lamp_unlit" (a lamp's glass), "blood_1" to "blood_3" (splashes, more at each stage),
// "flat_normal" (a normal map pointing straight out), "bumps" (a normal map of rounded studs).
// One shared texture per name; null for an unknown name.
TexturePtr builtin_texture(std::string_view name);

}  // namespace gy
