// A rules file is the administrator's, but the parser must refuse anything else cleanly; a rules
// file that parses is then asked about a small tree.
#include <cstdint>
#include <string_view>
#include <vector>

#include "server/rules.h"

using namespace gearyard::db;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<Rules> rules;
  try {
    rules.emplace(Rules::parse(text));
  } catch (const RulesError&) {
    return 0;
  }
  static const JsonRuleTree tree(Json::parse(
      R"({"OpenBase126": {"Names": {"m": {"name": "m", "rating": 1}}, "Datas": {"m": {"data": "AA=="}}},
          "a": [1, "x", {"b": true}]})"));
  const std::vector<Path> paths = {{}, {"OpenBase126", "Names", "m"}, {"a", "2", "b"}, {"x", "y", "z"}};
  const Json value = Json::parse(R"({"name": "n", "rating": 2, "deep": {"er": [null, 1]}})");
  for (const auto& p : paths) {
    rules->can_read(p, tree, 1700000000000);
    const Change set{p, &value};
    const Change del{p, nullptr};
    rules->can_write({&set, 1}, tree, 1700000000000);
    rules->can_write({&del, 1}, tree, 1700000000000);
  }
  return 0;
}
