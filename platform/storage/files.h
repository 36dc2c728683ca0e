#pragma once
// The data folder, the built-in read-only resources, and atomic writes of user files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gy {

using Bytes = std::vector<uint8_t>;

// Writes `data` to `path` so that a crash at any moment leaves either the old file or the new one:
// a temporary file in the same folder, fsync, rename over the target, fsync of the folder.
// Returns false (and leaves the old file alone) on any failure; `error` says why.
bool write_file_atomic(const std::filesystem::path& path, const void* data, size_t size, std::string* error = nullptr);
inline bool write_file_atomic(const std::filesystem::path& path, const Bytes& data, std::string* error = nullptr) {
  return write_file_atomic(path, data.data(), data.size(), error);
}
inline bool write_file_atomic(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr) {
  return write_file_atomic(path, text.data(), text.size(), error);
}
// Removes the temporary files that writes interrupted by a crash left in `dir` (those of processes
// that are gone; a running one's are its own). Returns how many were removed.
int remove_stale_temporaries(const std::filesystem::path& dir);
// The whole file, or nothing when it cannot be read or is larger than `limit` bytes.
std::optional<Bytes> read_file(const std::filesystem::path& path, size_t limit = 256u << 20);
std::optional<std::string> read_text_file(const std::filesystem::path& path, size_t limit = 64u << 20);

// Where the player's things live: `--data-dir`, else $XDG_DATA_HOME/gearyard, else
// ~/.local/share/gearyard.
class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path root);
  static std::filesystem::path default_root();
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path saves() const { return root_ / "saves1"; }
  std::filesystem::path settings_file() const { return root_ / "settings.sqlite"; }
  // Creates saves1/ when it is missing; false if that fails.
  bool ensure_saves() const;

 private:
  std::filesystem::path root_;
};

// The game's built-in read-only resources (the content folder shipped with the game).
class Resources {
 public:
  explicit Resources(std::filesystem::path root) : root_(std::move(root)) {}
  // The folder found beside the executable or in the source tree the build came from.
  static std::filesystem::path default_root();
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path path(std::string_view relative) const { return root_ / std::filesystem::path(relative); }
  std::optional<Bytes> read(std::string_view relative) const { return read_file(path(relative)); }
  std::optional<std::string> read_text(std::string_view relative) const { return read_text_file(path(relative)); }

 private:
  std::filesystem::path root_;
};

}  // namespace gy
