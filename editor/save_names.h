#pragma once
// Names of saved machines. A name is a file name inside the saves folder: whatever the player
// types is cleaned into one, never refused, and never becomes a path that leaves the folder.
#include <functional>
#include <string>
#include <string_view>

namespace gy {

// The longest name kept, in bytes of UTF-8: the file name with its extension and the temporary
// name of an atomic write stay well inside the 255 bytes a file system allows.
inline constexpr size_t kMaxSaveNameBytes = 120;

// Removes path separators, control characters (NUL included), characters that common file
// systems refuse (< > : " | ? *), bytes that are not UTF-8, leading dots (hidden files, "." and
// ".."), and blanks and dots at the end; cuts the rest to kMaxSaveNameBytes at a character
// boundary. The result may be empty.
std::string clean_save_name(std::string_view typed);

// True when `name` is already a clean, non-empty save name (what a load or delete request must
// carry).
bool is_save_name(std::string_view name);

// "<name> 1", "<name> 2", ...: the first that `taken` says is free (for a machine the player named
// like the working copy, which must not be overwritten by a machine of the same name).
std::string name_beside(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace gy
