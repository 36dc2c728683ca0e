#pragma once
// Keys and paths of the shared tree: which keys are valid, how keys are ordered in answers, and
// how a path is encoded as the storage key of its rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gearyard::db {

using Path = std::vector<std::string>;

constexpr std::size_t kMaxKeyBytes = 768;  // longest valid key [Units: bytes of UTF-8]
constexpr std::size_t kMaxDepth = 32;      // deepest node of the tree [Units: path segments]

// Why a key is refused, or nullopt for a valid key: non-empty, at most kMaxKeyBytes, valid UTF-8,
// none of . $ # [ ] / and no ASCII control character.
std::optional<std::string> key_error(std::string_view key);
inline bool valid_key(std::string_view key) { return !key_error(key); }

// The key's value when it reads as a 32-bit integer in its plain form ("0", "-12", "7" but not
// "007", "-0" or "+1"); such keys come first in answers, by value.
std::optional<int32_t> int_key(std::string_view key);

// Answer order of keys: 32-bit integer keys by value, then all other keys by their bytes.
bool key_less(std::string_view a, std::string_view b);

// Splits "a/b//c" into {"a","b","c"}: empty segments are dropped, as in request paths.
Path split_path(std::string_view text);
std::string join_path(const Path& path);

// True when `a` is `b` or one of its ancestors.
bool is_prefix(const Path& a, const Path& b);

// Storage key of a path: each segment preceded by kSeparator. The separator sorts below every byte
// a valid key may hold, so a node and all of its descendants form the one range
// [encode(p), encode(p) + kRangeEnd).
constexpr char kSeparator = '\x01';
constexpr char kRangeEnd = '\x02';
std::string encode_path(const Path& path);
void append_segment(std::string& encoded, std::string_view key);

}  // namespace gearyard::db
