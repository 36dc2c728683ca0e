// Machine files on disk. Reading loads the whole file and decodes it; a
// missing, unreadable or oversized file is a read failure like a corrupt one.
// Writing is atomic: the bytes go to a temporary file in the same folder,
// which is flushed to disk and renamed over the target, and the folder is
// flushed too, so a crash leaves either the old file or the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "model/nrbf/machine.h"
#include "model/nrbf/result.h"

namespace gy::nrbf {

// Files larger than this are refused without being read (a machine of 5,000
// objects takes about 250 KB).
inline constexpr std::uintmax_t max_file_size = 8u << 20;

result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);
status write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

result<machine> read_machine_file(const std::filesystem::path& path);
// Refuses a record that check_machine rejects, leaving any existing file as it was.
status write_machine_file(const std::filesystem::path& path, const machine& m);

}  // namespace gy::nrbf
