#pragma once
// Files the server and its commands write: always whole or not at all (temp file in the same
// folder, fsync, rename, fsync of the folder).
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace gearyard::db {

// Throws std::runtime_error naming the file and the system's reason.
void write_file_atomic(const std::filesystem::path& file, std::string_view data, mode_t mode = 0644);

// Whole content of a file; throws std::runtime_error when it cannot be read or exceeds max_bytes.
std::string read_file(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace gearyard::db
