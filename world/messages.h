#pragma once
// The names of the messages the world's objects send and answer (enemies, rewards, effects),
// written once. The constant's name says what the message does; its value is the spelling content
// and other components use.
#include <string_view>

// A shot's damage, the deaths and the flame the weapons deal are shared with the weapons.
#include "model/catalogue/messages.h"

namespace gy::msg {

inline constexpr std::string_view Blood = "Blood";              // to surfaces near a goblin's death

// ---- population controllers ----
inline constexpr std::string_view GoblinDied = "IamDead";       // a goblin to its spawner
inline constexpr std::string_view RemoveGoblin = Destroy;       // removes a goblin without reward
inline constexpr std::string_view ChickenDied = "ChikenDead";   // a chicken to its flock
inline constexpr std::string_view FlockOwner = "GetMama";       // scene object: the flock controller
inline constexpr std::string_view FlockPoints = "GetPoints";    // list: where the flock wanders

}  // namespace gy::msg
