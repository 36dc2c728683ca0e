#pragma once
// Base64 of the shared database's pictures and machine files: the standard alphabet, padded with
// equals signs, without line breaks. Decoding is strict: anything else is malformed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gy::net {

std::string base64_encode(std::span<const uint8_t> bytes);
// Nothing when the text is not padded Base64 of the standard alphabet (or would decode to more
// than max_bytes).
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text, size_t max_bytes = SIZE_MAX);

}  // namespace gy::net
