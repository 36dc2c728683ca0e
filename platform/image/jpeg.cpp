/*
 * Turns RGB pictures into JPEG bytes and back through TurboJPEG, in memory or by way of a file.
 * Encoding checks the picture, lets the library compress it into its own buffer and copies that
 * into a vector, where an empty result means failure. Decoding checks the data and the size in its
 * header before it allocates pixels, and returns either a picture or an error text. The two file
 * functions wrap these two.
 */
#include <turbojpeg.h>

#include <algorithm>
#include <memory>

#include "platform/image/image.h"
#include "platform/storage/files.h"

namespace gy {

namespace {

struct TjDeleter {
  // unique_ptr cannot delete a void pointer by itself, so this releases the handle on each return
  // path.
  void operator()(void* h) const {
    if (h) tjDestroy(h);
  }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

std::string tj_error(tjhandle h, const char* what) {
  return std::string(what) + ": " + (h ? tjGetErrorStr2(h) : "no decoder");
}

}  // namespace

std::vector<uint8_t> encode_jpeg(const Image& img, int quality, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::vector<uint8_t>{};
  };
  if (img.empty() || !img.valid()) return fail("cannot encode an empty picture");
  TjHandle h(tjInitCompress());
  if (!h) return fail("cannot start the JPEG encoder");
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  // Pitch 0 means tightly packed rows of w * 3 bytes. With buf null, TurboJPEG allocates the
  // output itself, so the memory must go back through tjFree, not free or delete.
  const int rc = tjCompress2(h.get(), img.rgb.data(), img.w, 0, img.h, TJPF_RGB, &buf, &len, TJSAMP_420,
                             std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  std::vector<uint8_t> out;
  if (rc == 0 && buf) out.assign(buf, buf + len);
  if (buf) tjFree(buf);
  if (rc != 0) return fail(tj_error(h.get(), "cannot encode the picture"));
  return out;
}

ImageResult decode_jpeg(const uint8_t* data, size_t size, long long max_pixels) {
  ImageResult r;
  if (!data || size == 0) {
    r.error = "empty JPEG data";
    return r;
  }
  // The smallest well-formed stream (SOI, a frame header, a scan, EOI) is far above this.
  if (size < 64 || data[0] != 0xFF || data[1] != 0xD8) {
    r.error = "not a JPEG picture";
    return r;
  }
  if (size > (256u << 20)) {
    r.error = "JPEG data too large";
    return r;
  }
  TjHandle h(tjInitDecompress());
  if (!h) {
    r.error = "cannot start the JPEG decoder";
    return r;
  }
  int w = 0, ht = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h.get(), data, static_cast<unsigned long>(size), &w, &ht, &subsamp, &colorspace) != 0) {
    r.error = tj_error(h.get(), "bad JPEG header");
    return r;
  }
  // Checked before the allocation below: 4000x3000 is 12,000,000 pixels and takes 36,000,000
  // bytes. A caller's max_pixels can lower the kMaxImagePixels limit but not raise it.
  if (w <= 0 || ht <= 0 || w > kMaxImageSide || ht > kMaxImageSide ||
      static_cast<long long>(w) * ht > std::min(max_pixels, kMaxImagePixels)) {
    r.error = "JPEG picture size " + std::to_string(w) + "x" + std::to_string(ht) + " is out of range";
    return r;
  }
  Image img;
  img.w = w;
  img.h = ht;
  img.rgb.resize(static_cast<size_t>(w) * ht * 3);
  // Warnings (a truncated stream, a corrupt segment) stop the decoder: the picture is rejected,
  // not half drawn.
  if (tjDecompress2(h.get(), data, static_cast<unsigned long>(size), img.rgb.data(), w, 0, ht, TJPF_RGB,
                    TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
    r.error = tj_error(h.get(), "corrupt JPEG data");
    return r;
  }
  r.image = std::move(img);
  return r;
}

bool write_jpeg(const std::filesystem::path& path, const Image& img, int quality, std::string* error) {
  auto bytes = encode_jpeg(img, quality, error);
  if (bytes.empty()) return false;
  return write_file_atomic(path, bytes, error);
}

ImageResult read_jpeg(const std::filesystem::path& path) {
  auto bytes = read_file(path, 64u << 20);
  if (!bytes) {
    ImageResult r;
    r.error = "cannot read " + path.string();
    return r;
  }
  return decode_jpeg(*bytes);
}

}  // namespace gy
