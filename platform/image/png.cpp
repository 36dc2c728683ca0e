// stb_image_write is compiled here with its functions kept private to this file, so no other
// library that also carries stb can clash with it.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/image/image.h"
#include "platform/storage/files.h"

namespace gy {

namespace {
void append(void* ctx, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(ctx);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<uint8_t> encode_png(const Image& img, std::string* error) {
  std::vector<uint8_t> out;
  if (img.empty() || !img.valid()) {
    if (error) *error = "cannot encode an empty picture";
    return out;
  }
  if (!stbi_write_png_to_func(append, &out, img.w, img.h, 3, img.rgb.data(), img.w * 3)) {
    if (error) *error = "cannot encode the picture as PNG";
    out.clear();
  }
  return out;
}

bool write_png(const std::filesystem::path& path, const Image& img, std::string* error) {
  auto bytes = encode_png(img, error);
  if (bytes.empty()) return false;
  return write_file_atomic(path, bytes, error);
}

}  // namespace gy
