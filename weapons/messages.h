#pragma once
// The names of the messages the weapons send and answer, written once. The constant's name says
// what the message does; its value is the spelling content and other components use.
#include <string_view>

namespace gy::msg {

// What a player's shot tells an enemy or a building it hits (int: the damage).
inline constexpr std::string_view HitByShot = "AddDamage";
// The death a shot or a flame deals; each projectile names one of these in its template.
inline constexpr std::string_view DeathFrozen = "ClodDead";     // the default: the enemy freezes and shatters
inline constexpr std::string_view DeathLight = "DeadLite";
inline constexpr std::string_view DeathInParts = "DeadOnParts";
inline constexpr std::string_view DeathInHalves = "DeadOnHalfs";
inline constexpr std::string_view DeathSmall = "DeadSmall";
// A rocket launcher tells its rocket to go.
inline constexpr std::string_view Launch = "Lunch";

}  // namespace gy::msg
