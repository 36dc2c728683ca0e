#pragma once
// The names of the messages the weapons send and answer, written once. The constant's name says
// what the message does; its value is the spelling content and other components use.
#include <string_view>

// What the weapons tell the world they hit (damage, deaths, flame) is shared with the world.
#include "model/catalogue/messages.h"

namespace gy::msg {

// A rocket launcher tells its rocket to go.
inline constexpr std::string_view Launch = "Lunch";
// Puts a target dummy before the machine (float: how far ahead, 0 for the usual distance).
inline constexpr std::string_view PlaceTarget = "PlaceTarget";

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
