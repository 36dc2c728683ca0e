/*
 * Converts bytes to padded base 64 text and back, with a limit on the decoded size. Encoding picks
 * characters from the alphabet, and decoding looks them up in a reverse table built from that same
 * alphabet at compile time, so the two directions cannot drift apart.
 */
#include "platform/net/base64.h"

#include <array>

namespace gy::net {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_values() {
  std::array<int8_t, 256> v{};
  for (auto& x : v) x = -1;
  // Stops at 64 to leave out the string's closing zero byte. The cast keeps the index from going
  // negative where char is signed.
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return v;
}
constexpr std::array<int8_t, 256> kValues = make_values();
}  // namespace

std::string base64_encode(std::span<const uint8_t> b) {
  std::string out;
  out.reserve((b.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= b.size(); i += 3) {
    const uint32_t n = (uint32_t(b[i]) << 16) | (uint32_t(b[i + 1]) << 8) | b[i + 2];
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(kAlphabet[(n >> 6) & 63]);
    out.push_back(kAlphabet[n & 63]);
  }
  // One or two bytes are left: 0x4D alone becomes "TQ==", 0x4D 0x61 becomes "TWE=".
  if (const size_t rest = b.size() - i) {
    const uint32_t n = (uint32_t(b[i]) << 16) | (rest == 2 ? uint32_t(b[i + 1]) << 8 : 0);
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64_decode(std::string_view t, size_t max_bytes) {
  if (t.size() % 4 != 0) return std::nullopt;
  // Refuses oversized text before reserving memory. Padding can hide up to two bytes, hence the +
  // 2: with a limit of 4, eight characters go on and twelve are refused.
  if (t.size() / 4 * 3 > max_bytes + 2) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(t.size() / 4 * 3);
  for (size_t i = 0; i < t.size(); i += 4) {
    const bool last = i + 4 == t.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t[i + k];
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad) return std::nullopt;  // data after padding
      v[k] = kValues[static_cast<unsigned char>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  // The early check lets up to two bytes too many through, so the exact size is tested here.
  if (out.size() > max_bytes) return std::nullopt;
  return out;
}

}  // namespace gy::net
