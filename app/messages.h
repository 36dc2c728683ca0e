#pragma once
// The names of the messages the app's components answer, written once. The constant's name says
// what the message does; its value is the spelling the interface content uses.
#include <string_view>

namespace gy::msg {

inline constexpr std::string_view ShowPage = "ShowPage";  // int: the page (a palette tab) to show
inline constexpr std::string_view ToggleTouchMarkers = "en_clics";  // the touch-marker switch flipped
inline constexpr std::string_view RateUs = "RateUs";  // the store-page button: open the game's page
// The app's services hear of every scene load (int: the scene's number, 0 start, 1 editor).
inline constexpr std::string_view SceneLoaded = "OnSceneLoaded";
// The stand-in full-screen ad's close button.
inline constexpr std::string_view CloseAd = "CloseAd";
inline constexpr std::string_view MarkerFinger = "enter";  // int: the finger a new touch marker follows

}  // namespace gy::msg
