// General MS-NRBF decoder. Reads one message from the start of `bytes` up to
// and including its MessageEnd record; anything after MessageEnd is ignored.
//
// Hostile input is a read failure, never a crash: lengths and counts are
// checked against the bytes left before anything is allocated, nesting is
// bounded, and dangling references, reference cycles, duplicate ids, unknown
// records and invalid UTF-8 are all errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "model/nrbf/message.h"
#include "model/nrbf/result.h"

namespace gy::nrbf {

struct decode_limits {
    // Deepest chain of objects (inline nesting and references together).
    int max_depth = 128;
    // Upper bound on array elements kept as values (object, string, Char and
    // Decimal arrays) for the whole message: `base_elements` plus one per
    // `bytes_per_element` bytes of input. Null runs let a few bytes declare
    // millions of elements; real machine files use about one element per 20
    // bytes. Arrays of fixed-size primitives are views and cost nothing.
    std::size_t base_elements = 1 << 16;
    std::size_t bytes_per_element = 2;
};

// The message keeps its own copy of `bytes`.
result<message> decode(std::span<const std::uint8_t> bytes, const decode_limits& limits = {});

// The message refers into `bytes` (strings, primitive arrays), which must
// outlive it. Saves a copy when the message is used at once and dropped.
result<message> decode_borrowed(std::span<const std::uint8_t> bytes, const decode_limits& limits = {});

inline result<message> decode(std::string_view bytes, const decode_limits& limits = {}) {
    return decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  limits);
}

}  // namespace gy::nrbf
