/*
 * Fills, resizes and flips 8-bit RGB pictures held as tightly packed rows. Resizing maps each
 * target pixel centre back into the source and blends the four nearest pixels. Pictures that are
 * empty or whose buffer does not fit their size are turned away before any pixel is touched.
 */
#include "platform/image/image.h"

#include <algorithm>
#include <cmath>

namespace gy {

Image::Image(int width, int height, uint8_t r, uint8_t g, uint8_t b)
    : w(std::max(width, 0)), h(std::max(height, 0)) {
  // Widened before multiplying, so the product is not computed in int.
  rgb.resize(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
}

Image resize_bilinear(const Image& src, int width, int height) {
  if (width <= 0 || height <= 0 || src.empty() || !src.valid()) return Image{};
  Image out(width, height);
  const float sx = static_cast<float>(src.w) / width;
  const float sy = static_cast<float>(src.h) / height;
  // Column weights once per row of the target, not per pixel.
  std::vector<int> x0(width), x1(width);
  std::vector<float> fx(width);
  for (int x = 0; x < width; ++x) {
    // The half pixels align centres: going from 4 columns to 2, target 0 maps to 0.5 and blends
    // columns 0 and 1 equally. The clamp keeps enlarged edges inside the source and makes the cast
    // below round down.
    const float u = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(src.w - 1));
    x0[x] = static_cast<int>(u);
    x1[x] = std::min(x0[x] + 1, src.w - 1);
    fx[x] = u - x0[x];
  }
  for (int y = 0; y < height; ++y) {
    const float v = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(src.h - 1));
    const int y0 = static_cast<int>(v);
    const int y1 = std::min(y0 + 1, src.h - 1);
    const float fy = v - y0;
    uint8_t* dst = out.at(0, y);
    for (int x = 0; x < width; ++x) {
      const uint8_t* a = src.at(x0[x], y0);
      const uint8_t* b = src.at(x1[x], y0);
      const uint8_t* c = src.at(x0[x], y1);
      const uint8_t* d = src.at(x1[x], y1);
      for (int k = 0; k < 3; ++k) {
        const float top = a[k] + (b[k] - a[k]) * fx[x];
        const float bottom = c[k] + (d[k] - c[k]) * fx[x];
        dst[x * 3 + k] = static_cast<uint8_t>(std::lround(std::clamp(top + (bottom - top) * fy, 0.0f, 255.0f)));
      }
    }
  }
  return out;
}

void flip_vertical(Image& img) {
  if (img.empty() || !img.valid()) return;
  const size_t row = static_cast<size_t>(img.w) * 3;
  // Half the height is enough, as each swap places two rows. With 5 rows, row 2 stays put.
  for (int y = 0; y < img.h / 2; ++y)
    std::swap_ranges(img.rgb.begin() + static_cast<long>(y * row), img.rgb.begin() + static_cast<long>((y + 1) * row),
                     img.rgb.begin() + static_cast<long>((img.h - 1 - y) * row));
}

}  // namespace gy
