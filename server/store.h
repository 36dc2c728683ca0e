#pragma once
// The tree in SQLite: one row per leaf, keyed by its encoded path (see encode_path), or one row
// for a run of small neighbouring leaves (see leaf_pack.h), so that a subtree read is one index
// range scan and every write is one transaction. WAL mode lets any
// number of readers run beside the one writer, in this process and in administrator commands.
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/json.h"
#include "server/keys.h"
#include "server/memory_budget.h"

struct sqlite3;

namespace gearyard::db {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read that would take the server over its memory budget; worth trying again later.
class BudgetError : public StoreError {
 public:
  using StoreError::StoreError;
};

// How a commit reaches the disk. Both survive a killed process; kFull also survives a power cut.
enum class Sync { kNormal, kFull };

struct ReadOptions {
  bool shallow = false;  // every child of an object becomes true; a leaf is answered as itself
  bool arrays = true;    // answer array-like objects as arrays (see TreeText)
};

// A text made while it is sent, so that a large answer is never held whole.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // Appends the next piece of the text to `out`; false once the text is complete (the last
  // piece may come with the false).
  virtual bool next(std::string& out) = 0;
};

// One part of a write: the node at `path` becomes `value` (null or an empty object deletes it).
struct Change {
  Path path;
  const Json* value = nullptr;
};

// What a check reads of the tree (access rules): the tree as stored, or as it stands inside a
// write just before its changes (Store::write_if).
class TreeView {
 public:
  virtual ~TreeView() = default;
  virtual bool exists(const Path& path) const = 0;
  // The value of a leaf; null for a missing node and for a node with children.
  virtual Json leaf(const Path& path) const = 0;
  virtual std::vector<std::string> child_keys(const Path& path) const = 0;
};

class Store {
 public:
  // Opens the database file, creating it (and its table) when missing, and brings a file of an
  // older format up to date. Throws StoreError. pack_leaves: false writes one row per leaf (the
  // tests hold the packed form against it); either form reads the other.
  explicit Store(std::filesystem::path file, Sync sync = Sync::kFull, bool pack_leaves = true);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // JSON text of the node at `path`, "null" when it does not exist.
  std::string read(const Path& path, const ReadOptions& options = {}) const;
  // The same text piece by piece, from one snapshot of the tree that later writes do not change.
  // What the reading holds (the integer keys of an object being answered) counts against the
  // budget; when it is spent, next() throws StoreError.
  std::unique_ptr<BodyStream> open_read(const Path& path, const ReadOptions& options = {},
                                        MemoryBudget* budget = nullptr) const;
  bool exists(const Path& path) const;
  // Keys of the node's children in answer order; empty for a leaf or a missing node.
  std::vector<std::string> child_keys(const Path& path) const;

  // Applies every change at once, all or nothing. Paths must not overlap (none the ancestor of
  // another); values must have valid keys and stay within kMaxDepth. Throws StoreError and leaves
  // the tree as it was. Returns once the write is on disk.
  //
  // Writes that arrive while another commits are committed together (group commit): each keeps
  // its own savepoint, so a failing one takes none of the others with it, and none is answered
  // before the commit that holds it. With Sync::kFull this is what makes writes fast.
  void write(std::span<const Change> changes);
  // The same, once `allowed` has said yes to the tree as it stands just before these changes, in
  // the same transaction, so that no other write comes between the check and the changes.
  // Returns false, having changed nothing, when it says no.
  using WriteCheck = std::function<bool(const TreeView&)>;
  bool write_if(std::span<const Change> changes, const WriteCheck& allowed);

  const std::filesystem::path& file() const { return file_; }

 private:
  class Connection;
  class Reader;
  struct Lease;  // a reader connection borrowed from the pool
  struct Job;    // one write waiting for its commit

  Lease borrow() const;
  void commit_batch(const std::vector<Job*>& batch);
  static void apply(Connection& c, std::span<const Change> changes, bool pack_leaves);

  std::filesystem::path file_;
  Sync sync_;
  bool pack_leaves_;
  std::unique_ptr<Connection> writer_;  // used by the current batch leader only
  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::vector<Job*> queue_;
  bool leader_active_ = false;
  mutable std::mutex pool_mutex_;
  mutable std::vector<std::unique_ptr<Connection>> readers_;

  // Checkpoints (copying the log into the database file) run on a thread of their own, so that
  // no write waits for one.
  static int on_commit(void* store, sqlite3* db, const char* name, int frames);
  void checkpoints();
  std::mutex checkpoint_mutex_;
  std::condition_variable checkpoint_cv_;
  bool checkpoint_due_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

// Why a value cannot be stored at a node of the given depth, or nullopt when it can: every key
// valid, no node deeper than kMaxDepth.
std::optional<std::string> value_error(const Json& value, std::size_t depth);

}  // namespace gearyard::db
