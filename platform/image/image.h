#pragma once
// Pictures: an RGB picture in memory, bilinear resizing, JPEG encoding and decoding, PNG writing.
// Machine pictures (saves1/<name>.jpg) and screenshots go through here. Every write of a file is
// atomic: a reader sees the old file or the new one, never half of one.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gy {

// 8-bit RGB, rows top to bottom, no padding: rgb.size() == w * h * 3.
struct Image {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> rgb;

  Image() = default;
  Image(int width, int height, uint8_t r = 0, uint8_t g = 0, uint8_t b = 0);
  bool empty() const { return w <= 0 || h <= 0; }
  bool valid() const { return w >= 0 && h >= 0 && rgb.size() == static_cast<size_t>(w) * h * 3; }
  uint8_t* at(int x, int y) { return rgb.data() + (static_cast<size_t>(y) * w + x) * 3; }
  const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * w + x) * 3; }
  bool operator==(const Image&) const = default;
};

// The largest picture the decoder accepts, checked against the declared size before anything is
// allocated: [Limit: side <= 16384, pixels <= 64 Mi].
inline constexpr int kMaxImageSide = 16384;
inline constexpr long long kMaxImagePixels = 64ll << 20;

// Resamples with bilinear filtering (pixel centres aligned, edges clamped). A target size of zero
// or less gives an empty picture.
Image resize_bilinear(const Image& src, int width, int height);

// Flips the rows (GL reads pictures bottom up).
void flip_vertical(Image& img);

struct ImageResult {
  Image image;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// JPEG with 4:2:0 chroma; quality is clamped to 1..100. An empty or invalid picture gives no
// bytes and an error text.
std::vector<uint8_t> encode_jpeg(const Image& img, int quality, std::string* error = nullptr);
// Never crashes on bad data: empty input, a truncated or corrupt stream, a declared size beyond
// the limits above, or any decoder warning gives an error result.
// `max_pixels` lowers the size limit for pictures from outside (the shared list's), checked before
// anything is decoded.
ImageResult decode_jpeg(const uint8_t* data, size_t size, long long max_pixels = kMaxImagePixels);
inline ImageResult decode_jpeg(const std::vector<uint8_t>& bytes, long long max_pixels = kMaxImagePixels) {
  return decode_jpeg(bytes.data(), bytes.size(), max_pixels);
}

std::vector<uint8_t> encode_png(const Image& img, std::string* error = nullptr);

// Atomic file writes of the encoded picture; false (with `error`) when encoding or writing fails,
// in which case any old file at `path` is left as it was.
bool write_jpeg(const std::filesystem::path& path, const Image& img, int quality, std::string* error = nullptr);
bool write_png(const std::filesystem::path& path, const Image& img, std::string* error = nullptr);
// Reads and decodes a JPEG file (at most 64 MiB).
ImageResult read_jpeg(const std::filesystem::path& path);

}  // namespace gy
