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
// Puts a target dummy before the machine (float: how far ahead, 0 for the usual distance).
inline constexpr std::string_view PlaceTarget = "PlaceTarget";


// ---- flame, lightning and blades ----
// What a flamethrower's heat sets alight (the usual value of a flamethrower's `mess`).
inline constexpr std::string_view Burn = "Flame";
// What a lightning gun's arc kills.
inline constexpr std::string_view Electrocuted = "ElectroDead";
// What a blade cuts down.
inline constexpr std::string_view Cut = "Dead";

}  // namespace gy::msg

namespace gy::part {
// The mouth of a flamethrower or a lightning gun: it carries the flame or the arc and the sound.
// (Not "gun": that is a block's name, and a machine file would read a part so named as a gun.)
inline constexpr std::string_view WeaponMouth = "mouth";
// Where a breakable object puffs its dust when hit, if it has such a child.
inline constexpr std::string_view DustPoint = "inst_pos";
// The rider figure's torso, which holds the figure to the machine.
inline constexpr std::string_view RiderTorso = "CHIBR/Armature";
}  // namespace gy::part
