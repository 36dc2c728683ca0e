#pragma once
// The game's state report: one JSON object saying what a player would see (the editor's state,
// money, fuel, the machine's blocks, bodies, place and speed, the open windows). Scripts ask for
// it with `report`, so checks of play work the same on the shipped executable as in tests.
#include <string>

namespace gy {

class Game;

// One line of JSON, no line breaks.
std::string state_report(Game& game);

// How the report writes a number: to a thousandth, and null when it is not finite (JSON has no
// NaN), so a reader can tell a broken value from a real one.
std::string report_number(double v);

}  // namespace gy
