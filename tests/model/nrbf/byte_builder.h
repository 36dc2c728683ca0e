// Tiny helper for writing expected MS-NRBF bytes by hand in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace gy::nrbf::test {

// Builds a byte sequence through chained calls: each writer appends to b and returns the same
// object, so a record reads left to right in one expression. Nothing is checked, which lets tests
// write broken records as easily as good ones.
struct bytes {
    std::vector<std::uint8_t> b;

    bytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    bytes& i32(std::int32_t v) {
        // Unsigned, so the shifts work on the plain bit pattern, lowest byte first: -1 becomes FF
        // FF FF FF.
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    bytes& f32(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(static_cast<std::int32_t>(u));
    }
    // Length-prefixed string (7-bit length groups).
    bytes& str(std::string_view s) {
        // A length of 200 gives C8 01: the low seven bits with the continue bit set, then the
        // rest. The do loop still writes one 0 byte for an empty string.
        auto n = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t c = n & 0x7F;
            n >>= 7;
            if (n) c |= 0x80;
            b.push_back(c);
        } while (n);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    bytes& raw(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    bytes& append(const bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
    template <class F>
    bytes& repeat(int n, F&& f) {
        for (int i = 0; i < n; ++i) f(*this, i);
        return *this;
    }

    // The usual framing: SerializationHeaderRecord ... MessageEnd.
    static bytes header(std::int32_t root = 1) { return bytes{}.u8(0).i32(root).i32(-1).i32(1).i32(0); }
    bytes& end() { return u8(11); }
};

}  // namespace gy::nrbf::test
