#pragma once
// The tree in SQLite: one row per leaf, keyed by its encoded path (see encode_path), so that a
// subtree read is one index range scan and every write is one transaction. WAL mode lets any
// number of readers run beside the one writer, in this process and in administrator commands.
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/json.h"
#include "server/keys.h"

namespace gearyard::db {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a commit reaches the disk. Both survive a killed process; kFull also survives a power cut.
enum class Sync { kNormal, kFull };

struct ReadOptions {
  bool shallow = false;  // every child of an object becomes true; a leaf is answered as itself
  bool arrays = true;    // answer array-like objects as arrays (see TreeText)
};

// One part of a write: the node at `path` becomes `value` (null or an empty object deletes it).
struct Change {
  Path path;
  const Json* value = nullptr;
};

class Store {
 public:
  // Opens the database file, creating it (and its table) when missing. Throws StoreError.
  explicit Store(std::filesystem::path file, Sync sync = Sync::kFull);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // JSON text of the node at `path`, "null" when it does not exist.
  std::string read(const Path& path, const ReadOptions& options = {}) const;
  bool exists(const Path& path) const;
  // Keys of the node's children in answer order; empty for a leaf or a missing node.
  std::vector<std::string> child_keys(const Path& path) const;

  // Applies every change in one transaction, all or nothing. Paths must not overlap (none the
  // ancestor of another); values must have valid keys and stay within kMaxDepth. Throws
  // StoreError and leaves the tree as it was.
  void write(std::span<const Change> changes);

  const std::filesystem::path& file() const { return file_; }

 private:
  class Connection;
  struct Lease;  // a reader connection borrowed from the pool

  Lease borrow() const;

  std::filesystem::path file_;
  Sync sync_;
  std::mutex writer_mutex_;
  std::unique_ptr<Connection> writer_;
  mutable std::mutex pool_mutex_;
  mutable std::vector<std::unique_ptr<Connection>> readers_;
};

// Why a value cannot be stored at a node of the given depth, or nullopt when it can: every key
// valid, no node deeper than kMaxDepth.
std::optional<std::string> value_error(const Json& value, std::size_t depth);

}  // namespace gearyard::db
