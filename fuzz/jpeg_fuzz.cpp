// Machine pictures arrive from the shared list as JPEG bytes.
#include <cstdint>
#include <cstdlib>

#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gy::ImageResult r = gy::decode_jpeg(data, size);
  if (r.ok() && (r.image.w <= 0 || r.image.h <= 0 ||
                 r.image.rgb.size() != static_cast<size_t>(r.image.w) * r.image.h * 3)) {
    std::abort();
  }
  return 0;
}
