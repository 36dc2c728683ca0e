#pragma once
// The names of the messages the world's objects send and answer (enemies, rewards, effects),
// written once. The constant's name says what the message does; its value is the spelling content
// and other components use.
#include <string_view>

namespace gy::msg {}  // namespace gy::msg
