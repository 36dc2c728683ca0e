// Scripts are text files a player or a test hands to the game.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const gy::ParsedScript parsed = gy::parse_script(text, "fuzz");
  // A script that parses has no error, and a bad one runs nothing.
  if (parsed.error.empty() == false && !parsed.commands.empty()) std::abort();
  for (const auto& c : parsed.commands) {
    if (c.line < 1 || c.frames < 0) std::abort();
  }
  gy::parse_message_arg(text.substr(0, 64));
  return 0;
}
