#pragma once
// Runs of small leaves kept in one row. A large write of small values (an array of four million
// numbers) would otherwise cost one b-tree row each; a packed row holds a run of leaves that are
// neighbours in storage order, keyed by the path of its first leaf, and no other row lies between
// its first and its last leaf. Readers open it into its leaves, so everything above the rows sees
// the same leaves in the same order as before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/tree_text.h"

namespace gearyard::db {

// The "type" column of a packed row; its "value" is the blob made by PackWriter.
constexpr int kPackedRowType = 5;

// Leaves larger than this stay rows of their own [Units: bytes of a leaf in a pack].
constexpr std::size_t kPackLeafMax = 384;
// A pack stays below this, so that its row fits a 4 KiB page without overflow [Units: bytes].
constexpr std::size_t kPackBytes = 900;
constexpr std::size_t kPackLeaves = 250;
// What a pack may take once opened: its leaves' whole paths and texts, so that long shared
// paths cannot make a small row large in a reader's memory [Units: bytes].
constexpr std::size_t kPackOpenedMax = 32 * 1024;

// The blob of a packed row: per leaf, the length of the path it shares with the leaf before (the
// first with the row's key), the rest of its path, its type and its value.
class PackWriter {
 public:
  // Bytes the leaf would add to the pack.
  std::size_t entry_size(std::string_view path, const LeafValue& leaf) const;
  // Leaves must come in storage order, each path above the last.
  void add(std::string_view path, const LeafValue& leaf);
  std::size_t leaves() const { return leaves_; }
  std::size_t bytes() const { return data_.size(); }
  std::size_t opened_bytes() const { return opened_; }
  const std::string& first_path() const { return first_; }
  const std::string& last_path() const { return last_; }
  std::string& data() { return data_; }
  void clear();

 private:
  std::string data_, first_, last_;
  std::size_t leaves_ = 0;
  std::size_t opened_ = 0;
};

// The leaves of one packed row, opened at once.
class PackedLeaves {
 public:
  // False for a blob this program did not make (a damaged file).
  bool load(std::string_view key, std::string_view blob);
  void clear();
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::string_view key() const { return path(0); }
  std::string_view path(std::size_t i) const {
    return std::string_view(paths_).substr(entries_[i].offset, entries_[i].length);
  }
  std::string_view last() const { return path(entries_.size() - 1); }
  // Valid until the next load.
  const LeafValue& leaf(std::size_t i) const { return entries_[i].leaf; }
  // Index of the first leaf whose path is not below `path`; size() when none.
  std::size_t lower_bound(std::string_view path) const;

 private:
  struct Entry {
    std::size_t offset = 0, length = 0;
    LeafValue leaf;
  };
  std::string blob_;
  std::string paths_;
  std::vector<Entry> entries_;
};

}  // namespace gearyard::db
