#pragma once
// The JSON value type of the server: objects keep their members in answer order (see key_less), so
// an echoed body reads the same way as a stored one.
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/keys.h"

namespace gearyard::db {

struct KeyLess {
  bool operator()(const std::string& a, const std::string& b) const { return key_less(a, b); }
};

template <class Key, class Value, class... Ignored>
using AnswerOrderMap = std::map<Key, Value, KeyLess>;

using Json = nlohmann::basic_json<AnswerOrderMap>;

// Parses request or file text. Returns a discarded value (is_discarded()) for malformed text and
// for text whose brackets nest deeper than max_nesting; the nesting is bounded before parsing, so
// hostile text of any depth costs one linear scan.
Json parse_bounded(std::string_view text, std::size_t max_nesting);

// Compact JSON text of a value, members in answer order.
std::string to_text(const Json& value);

}  // namespace gearyard::db
