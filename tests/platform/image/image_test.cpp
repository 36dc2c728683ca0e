#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include "platform/image/image.h"

namespace fs = std::filesystem;

namespace {

// A picture with smooth gradients and a few hard edges, like a rendered screen.
gy::Image test_picture(int w, int h) {
  gy::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = (x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2) ? 255 : 40;
    }
  return img;
}

double mean_abs_diff(const gy::Image& a, const gy::Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / a.rgb.size();
}

fs::path temp_dir() {
  fs::path d = fs::temp_directory_path() / ("gearyard_image_test_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

// Reads a binary PPM as written by djpeg.
bool read_ppm(FILE* f, gy::Image& out) {
  int w = 0, h = 0, maxv = 0;
  if (std::fscanf(f, "P6 %d %d %d", &w, &h, &maxv) != 3 || maxv != 255) return false;
  std::fgetc(f);
  out = gy::Image(w, h);
  return std::fread(out.rgb.data(), 1, out.rgb.size(), f) == out.rgb.size();
}

}  // namespace

TEST(Image, JpegDecodedByIndependentDecoders) {
  const gy::Image src = test_picture(500, 300);
  const fs::path dir = temp_dir();
  const fs::path file = dir / "machine.jpg";
  std::string err;
  ASSERT_TRUE(gy::write_jpeg(file, src, 30, &err)) << err;

  // djpeg (libjpeg-turbo's own command-line decoder) as an independent reader of our file.
  const std::string cmd = "djpeg -ppm '" + file.string() + "' 2>/dev/null";
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    gy::Image viaDjpeg;
    const bool read = read_ppm(p, viaDjpeg);
    const int rc = ::pclose(p);
    if (rc == 0 || read) {
      ASSERT_TRUE(read) << "djpeg could not decode the file";
      EXPECT_EQ(viaDjpeg.w, 500);
      EXPECT_EQ(viaDjpeg.h, 300);
      EXPECT_LT(mean_abs_diff(viaDjpeg, src), 6.0);
    }
  }

  // stb_image: a second, unrelated decoder, always available.
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  gy::Image viaStb(w, h);
  std::copy(px, px + viaStb.rgb.size(), viaStb.rgb.begin());
  stbi_image_free(px);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 300);
  EXPECT_LT(mean_abs_diff(viaStb, src), 6.0);

  // And our own decoder round-trips it; higher quality is closer to the source and larger.
  auto back = gy::read_jpeg(file);
  ASSERT_TRUE(back.ok()) << back.error;
  EXPECT_LT(mean_abs_diff(back.image, src), 6.0);
  const auto q30 = gy::encode_jpeg(src, 30), q95 = gy::encode_jpeg(src, 95);
  EXPECT_LT(q30.size(), q95.size());
  EXPECT_LT(mean_abs_diff(gy::decode_jpeg(q95).image, src), mean_abs_diff(gy::decode_jpeg(q30).image, src));
  fs::remove_all(dir);
}

TEST(Image, CorruptJpegIsACleanError) {
  const std::vector<uint8_t> good = gy::encode_jpeg(test_picture(64, 48), 80);
  ASSERT_GT(good.size(), 200u);

  std::vector<uint8_t> random(4000);
  std::mt19937 rng(7);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> random_with_soi = random;
  random_with_soi[0] = 0xFF;
  random_with_soi[1] = 0xD8;

  // A frame header (SOF0) that declares 60000 x 60000 pixels: refused before any allocation.
  std::vector<uint8_t> huge = good;
  for (size_t i = 2; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60;  // height 60000
      huge[i + 7] = 0xEA, huge[i + 8] = 0x60;  // width 60000
      break;
    }
  std::vector<uint8_t> zero_size = good;
  for (size_t i = 2; i + 9 < zero_size.size(); ++i)
    if (zero_size[i] == 0xFF && zero_size[i + 1] == 0xC0) {
      zero_size[i + 5] = zero_size[i + 6] = 0;
      break;
    }
  std::vector<uint8_t> flipped = good;  // entropy-coded data scrambled after the headers
  for (size_t i = flipped.size() / 2; i < flipped.size() - 2; i += 3) flipped[i] ^= 0x5A;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"only the start marker", {0xFF, 0xD8}},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"truncated scan", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
      {"random bytes", random},
      {"random bytes after a start marker", random_with_soi},
      {"huge declared size", huge},
      {"zero declared size", zero_size},
      {"scrambled scan data", flipped},
  };
  for (const Case& c : cases) {
    auto r = gy::decode_jpeg(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.image.empty()) << c.what;
  }
  EXPECT_TRUE(gy::decode_jpeg(good).ok());
}

TEST(Image, PngWriteIsReadableAndAtomic) {
  const fs::path dir = temp_dir();
  const fs::path file = dir / "shot.png";
  const gy::Image src = test_picture(40, 30);
  std::string err;
  ASSERT_TRUE(gy::write_png(file, src, &err)) << err;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_TRUE(std::equal(px, px + src.rgb.size(), src.rgb.begin()));  // lossless
  stbi_image_free(px);

  // A failed write (empty picture, or a folder that does not exist) leaves the old file alone and
  // no temporary files behind.
  EXPECT_FALSE(gy::write_png(file, gy::Image{}, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(gy::write_png(dir / "missing" / "x.png", src, &err));
  EXPECT_FALSE(gy::write_jpeg(dir / "missing" / "x.jpg", src, 30, &err));
  int count = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    ++count;
    EXPECT_EQ(e.path().filename(), "shot.png");
  }
  EXPECT_EQ(count, 1);
  EXPECT_NE(stbi_info(file.c_str(), &w, &h, &n), 0);
  fs::remove_all(dir);
}

TEST(Image, BilinearResizeOfACheckerboard) {
  // 8x8 cells of 4 pixels: black and white.
  gy::Image board(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t v = ((x / 4 + y / 4) % 2) ? 255 : 0;
      uint8_t* p = board.at(x, y);
      p[0] = p[1] = p[2] = v;
    }
  // Halving keeps the pattern: each cell becomes 2x2 with the cell's colour in its middle.
  const gy::Image half = gy::resize_bilinear(board, 16, 16);
  ASSERT_EQ(half.w, 16);
  ASSERT_EQ(half.rgb.size(), 16u * 16 * 3);
  EXPECT_EQ(half.at(0, 0)[0], 0);
  EXPECT_EQ(half.at(2, 0)[0], 255);
  EXPECT_EQ(half.at(2, 2)[0], 0);
  // Shrinking to one pixel per cell pair averages to grey; a same-size resize is the identity.
  const gy::Image grey = gy::resize_bilinear(board, 4, 4);
  for (size_t i = 0; i < grey.rgb.size(); ++i) EXPECT_NEAR(grey.rgb[i], 128, 1);
  EXPECT_EQ(gy::resize_bilinear(board, 32, 32), board);
  // Enlarging blends across a cell edge: values between black and white appear, never beyond.
  const gy::Image big = gy::resize_bilinear(board, 64, 64);
  int between = 0;
  for (uint8_t v : big.rgb) between += (v > 0 && v < 255);
  EXPECT_GT(between, 0);
  EXPECT_TRUE(gy::resize_bilinear(board, 0, 10).empty());
  EXPECT_TRUE(gy::resize_bilinear(gy::Image{}, 10, 10).empty());
}
