#pragma once
// The names of the messages the world's objects send and answer (enemies, rewards, effects),
// written once. The constant's name says what the message does; its value is the spelling content
// and other components use.
#include <string_view>

// A shot's damage and the deaths a shot deals are the weapons' names.
#include "weapons/messages.h"

namespace gy::msg {

// ---- what the player's other weapons do to the world's creatures ----
inline constexpr std::string_view SetOnFire = "Flame";
inline constexpr std::string_view LightningDeath = "ElectroDead";
inline constexpr std::string_view BladeDeath = "Dead";          // a blade's cut (chickens)
inline constexpr std::string_view Blood = "Blood";              // to surfaces near a goblin's death

// ---- population controllers ----
inline constexpr std::string_view GoblinDied = "IamDead";       // a goblin to its spawner
inline constexpr std::string_view StartSpawning = "StartGame";  // starts a spawner's routine
inline constexpr std::string_view RemoveGoblin = "destr";       // removes a goblin without reward
inline constexpr std::string_view ChickenDied = "ChikenDead";   // a chicken to its flock
inline constexpr std::string_view FlockOwner = "GetMama";       // scene object: the flock controller
inline constexpr std::string_view FlockPoints = "GetPoints";    // list: where the flock wanders

}  // namespace gy::msg
