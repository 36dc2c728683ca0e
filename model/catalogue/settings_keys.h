/*
 * Describes each stored setting as a constant record and passes reads and writes on to Settings
 * under the record's name. The helpers do not compare the record's type with the call, so the
 * caller has to pair int keys with the int functions and text keys with the text ones. The list of
 * pointers lets code walk the same records that readers name directly.
 */
#pragma once
// Every key of the stored settings, in one table: its type and its value when missing. Readers
// and writers use these constants, never spelled-out strings.
#include <cstdint>
#include <string_view>

#include "platform/storage/settings.h"

namespace gy::keys {

enum class KeyType { Int, Text };

struct Key {
  std::string_view name;
  KeyType type;
  // Text keys carry 0 here, but get_text does not pass it on.
  int32_t missing_int;          // what an int read gives when the key is missing
  std::string_view meaning;
};

inline constexpr Key Delete{"delete", KeyType::Int, 0, "the store has been initialised"};
inline constexpr Key Money{"money", KeyType::Int, 0, "the player's money"};
inline constexpr Key NewMoney2017{"NewMoney2017", KeyType::Int, 0, "the one-time setting of the balance to 90"};
inline constexpr Key New13{"new13", KeyType::Int, 0, "the notice of what is new was shown"};
inline constexpr Key Rate{"Rate", KeyType::Int, 0, "editor starts, for the rating question"};
inline constexpr Key Big{"big", KeyType::Int, 0, "editor starts, for the silver offer"};
// Test this one with has(): get_int gives 0 both for a missing key and for a stored 0.
inline constexpr Key FirstLoad{"first_load", KeyType::Int, 0, "the first-start help was answered (presence)"};
inline constexpr Key InfFuel{"InfFuel", KeyType::Int, 0, "1 means endless fuel"};
// Kept as text because the int settings are 32-bit: 2,147,483,647 ms is only about 24.8 days of
// fuel.
inline constexpr Key Fuel{"Fuel", KeyType::Text, 0, "fuel in milliseconds, decimal 64-bit"};
// A packed date uses the top two of 64 bits for its kind, so it cannot fit an int setting either.
inline constexpr Key FuelTime{"FuelTime", KeyType::Text, 0, "packed date of the local time when Fuel was written"};
inline constexpr Key Siver{"siver", KeyType::Int, 0, "silver set unlocked"};
inline constexpr Key Offer{"Offer", KeyType::Int, 0, "the offer has been granted (100)"};
inline constexpr Key CreatorName{"creator_name", KeyType::Text, 0, "the last creator name confirmed"};
inline constexpr Key LastTime{"LastTime", KeyType::Text, 0, "packed date of the last vote"};
// Missing reads as 1, so damage is on until a 0 is stored.
inline constexpr Key Immo{"Immo", KeyType::Int, 1, "damage switch (1 on)"};
inline constexpr Key AutoRul{"AutoRul", KeyType::Int, 1, "automatic steering"};
inline constexpr Key FPSCounter{"FPSCounter", KeyType::Int, 1, "frame-rate display"};
inline constexpr Key AutoCam{"AutoCam", KeyType::Int, 1, "following camera"};
inline constexpr Key DayNight{"DayNight", KeyType::Int, 0, "1 night, 0 day"};
inline constexpr Key Shadows{"Shadows", KeyType::Int, 0, "shadows"};
inline constexpr Key ShadowsQ{"ShadowsQ", KeyType::Int, 0, "shadow quality, read when Shadows is 1"};
inline constexpr Key Lights{"Lights", KeyType::Int, 0, "lamps"};
inline constexpr Key Depf{"Depf", KeyType::Int, 0, "depth-of-field effect"};
inline constexpr Key Bloom{"Bloom", KeyType::Int, 0, "bloom effect"};
inline constexpr Key ShowTouches{"ShowTouches", KeyType::Int, 0, "show touch points on screen"};

// A new key has to be added here by hand as well, since nothing ties its definition to this list.
// The entries are addresses of inline constants, which are the same objects in every source file
// that includes this header.
inline constexpr const Key* kAll[] = {&Delete,  &Money,    &NewMoney2017, &New13,      &Rate,   &Big,
                                      &FirstLoad, &InfFuel, &Fuel,        &FuelTime,   &Siver,  &Offer,
                                      &CreatorName, &LastTime, &Immo,     &AutoRul,    &FPSCounter, &AutoCam,
                                      &DayNight, &Shadows,  &ShadowsQ,    &Lights,     &Depf,   &Bloom,
                                      &ShowTouches};

// The catalogue entries' unlock flags are keyed by the block's object name (value 1 unlocks).

inline bool has(const Settings& s, const Key& k) { return s.has(k.name); }
// The fallback comes from the key itself, so callers cannot disagree on it: with nothing stored,
// AutoCam gives 1 and Shadows gives 0.
inline int32_t get_int(const Settings& s, const Key& k) { return s.get_int(k.name, k.missing_int); }
inline void set_int(Settings& s, const Key& k, int32_t v) { s.set_int(k.name, v); }
inline std::string get_text(const Settings& s, const Key& k) { return s.get_text(k.name); }
inline void set_text(Settings& s, const Key& k, std::string_view v) { s.set_text(k.name, v); }

}  // namespace gy::keys
