#pragma once
// The tags and object names of the world that the content and the code share, written once.
#include <string_view>

namespace gy {

namespace tag {
inline constexpr std::string_view Respawn = "Respawn";  // a goblin spawner, which goblins report to
}  // namespace tag

namespace part {
inline constexpr std::string_view Goblin = "goblin";    // a goblin's own object, as it names itself
inline constexpr std::string_view Arrow = "strela";     // an archer's arrow, which never hits another
inline constexpr std::string_view GoblinFlame = "flame";  // a goblin's burning effect, below it
inline constexpr std::string_view World = "world";      // the world's root object, with its tally
}  // namespace part

// The ground's physics layer (the world file puts the terrain on it).
namespace layer {
inline constexpr int Ground = 10;
}  // namespace layer

// The world tally's names of what was killed, as the state report lists them.
namespace kind {
inline constexpr std::string_view Goblin = "goblin";
inline constexpr std::string_view SpearMan = "spear_man";
inline constexpr std::string_view Archer = "archer";
// A chicken counts under its template's name; chickens are game, not kills.
inline constexpr std::string_view Chicken = "chicken";
inline constexpr std::string_view GoldChicken = "gold_chicken";
}  // namespace kind

// The world tally's names of the player's other deeds.
namespace deed {
inline constexpr std::string_view CoinsTaken = "coins_taken";
inline constexpr std::string_view MoneyEarned = "money_earned";  // credited in play
inline constexpr std::string_view CastlesDestroyed = "castles_destroyed";  // castle parts burst
inline constexpr std::string_view HousesDestroyed = "houses_destroyed";
inline constexpr std::string_view TargetsHit = "targets_hit";
}  // namespace deed

}  // namespace gy
