/*
 * Codes a run of sorted leaves into one compact byte string and opens it again. PackWriter::add
 * stores each path as the length it shares with last_, the path before it, plus the differing
 * tail; PackedLeaves::load walks the entries in the same order and rebuilds whole paths in paths_
 * from the one before. An entry is thus readable only after those ahead of it, and both sides must
 * keep one layout: shared length, tail length, tail, type byte, value. load also checks the order
 * of the paths, on which the binary search of lower_bound rests.
 */
#include "server/leaf_pack.h"

#include <algorithm>
#include <cstring>

namespace gearyard::db {
namespace {

// Seven bits per byte, lowest group first; a set high bit says that more follows. 300 becomes the
// bytes 0xAC 0x02.
void put_varint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>(static_cast<unsigned char>(v) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

std::size_t varint_size(uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Folds the sign into bit 0 so that small negative numbers stay short too: 0, -1, 1, -2 become 0,
// 1, 2, 3. Values from -64 to 63 take one varint byte.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

std::size_t shared_prefix(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Must count exactly the bytes add() writes after the type byte, or entry_size() misjudges the
// pack. The string "abc" counts 4: one length byte and three of text.
std::size_t value_size(const LeafValue& leaf) {
  switch (leaf.type) {
    case LeafType::kBool: return 1;
    case LeafType::kInt: return varint_size(zigzag(leaf.integer));
    case LeafType::kDouble: return 8;
    case LeafType::kString: return varint_size(leaf.text.size()) + leaf.text.size();
  }
  return 1;
}

class Input {
 public:
  explicit Input(std::string_view data) : data_(data) {}
  bool done() const { return at_ == data_.size(); }
  // Reads at most ten bytes, enough for 64 bits. False when the data ends early or the tenth byte
  // still announces another.
  bool varint(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == data_.size()) return false;
      const auto b = static_cast<unsigned char>(data_[at_++]);
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool bytes(std::size_t n, std::string_view& out) {
    // Compares with what is left instead of adding n to at_, because a huge n read from the blob
    // could wrap the sum.
    if (n > data_.size() - at_) return false;
    out = data_.substr(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

}  // namespace

std::size_t PackWriter::entry_size(std::string_view path, const LeafValue& leaf) const {
  // An empty pack compares the path with itself, as add() does, so the first leaf costs no path
  // bytes: a 4-byte path with the integer 5 takes 1 + 1 + 0 + 1 + 1 = 4 bytes.
  const std::size_t shared = shared_prefix(leaves_ ? last_ : path, path);
  const std::size_t rest = path.size() - shared;
  return varint_size(shared) + varint_size(rest) + rest + 1 + value_size(leaf);
}

void PackWriter::add(std::string_view path, const LeafValue& leaf) {
  // With last_ set to the leaf's own path, all of it counts as shared and the tail is empty; the
  // reader takes the path from the row's key.
  if (leaves_ == 0) {
    first_.assign(path);
    last_.assign(path);
  }
  const std::size_t shared = shared_prefix(last_, path);
  put_varint(data_, shared);
  put_varint(data_, path.size() - shared);
  data_.append(path.substr(shared));
  data_ += static_cast<char>(leaf.type);
  switch (leaf.type) {
    case LeafType::kBool: data_ += static_cast<char>(leaf.integer ? 1 : 0); break;
    case LeafType::kInt: put_varint(data_, zigzag(leaf.integer)); break;
    case LeafType::kDouble: {
      uint64_t bits;
      std::memcpy(&bits, &leaf.real, sizeof bits);
      // Shifts put the low byte first whatever the byte order of the machine; load() rebuilds the
      // bits the same way.
      for (int i = 0; i < 8; ++i) data_ += static_cast<char>(static_cast<unsigned char>(bits >> (8 * i)));
      break;
    }
    case LeafType::kString:
      put_varint(data_, leaf.text.size());
      data_.append(leaf.text);
      break;
  }
  last_.resize(shared);
  last_.append(path.substr(shared));
  ++leaves_;
  // Counts the whole path, though only its tail was stored: ten leaves below one 700-byte prefix
  // add over 7000 here.
  opened_ += path.size() + (leaf.type == LeafType::kString ? leaf.text.size() : 0);
}

void PackWriter::clear() {
  data_.clear();
  first_.clear();
  last_.clear();
  leaves_ = 0;
  opened_ = 0;
}

void PackedLeaves::clear() {
  blob_.clear();
  paths_.clear();
  entries_.clear();
}

// All or nothing: a bad entry anywhere clears the leaves opened before it.
bool PackedLeaves::load(std::string_view key, std::string_view blob) {
  clear();
  blob_.assign(blob);  // the leaves' texts point into it from here on
  Input in(blob_);
  std::size_t previous_offset = 0, previous_length = 0;
  bool first = true;
  while (!in.done()) {
    const std::string_view previous =
        first ? key : std::string_view(paths_).substr(previous_offset, previous_length);
    uint64_t shared = 0, rest = 0;
    std::string_view tail;
    // A shared length beyond the previous path would copy bytes that do not belong to it, and the
    // tail must fit in what is left of the blob. With both bounded, the sum in e.length cannot
    // overflow.
    if (!in.varint(shared) || !in.varint(rest) || shared > previous.size() || !in.bytes(rest, tail)) {
      clear();
      return false;
    }
    Entry e;
    e.offset = paths_.size();
    e.length = shared + rest;
    // Room first, so that copying from paths_ into itself never reads freed bytes.
    if (paths_.capacity() < paths_.size() + e.length) paths_.reserve(2 * (paths_.size() + e.length));
    if (first) {
      paths_.append(key.substr(0, shared));
    } else {
      paths_.append(paths_, previous_offset, shared);
    }
    paths_.append(tail);
    std::string_view type;
    if (!in.bytes(1, type)) {
      clear();
      return false;
    }
    e.leaf.type = static_cast<LeafType>(static_cast<unsigned char>(type[0]));
    bool good = true;
    switch (e.leaf.type) {
      case LeafType::kBool: {
        std::string_view b;
        good = in.bytes(1, b);
        if (good) e.leaf.integer = b[0] ? 1 : 0;
        break;
      }
      case LeafType::kInt: {
        uint64_t v = 0;
        good = in.varint(v);
        e.leaf.integer = unzigzag(v);
        break;
      }
      case LeafType::kDouble: {
        std::string_view b;
        good = in.bytes(8, b);
        if (good) {
          uint64_t bits = 0;
          for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<unsigned char>(b[i])) << (8 * i);
          std::memcpy(&e.leaf.real, &bits, sizeof bits);
        }
        break;
      }
      case LeafType::kString: {
        uint64_t n = 0;
        good = in.varint(n) && in.bytes(n, e.leaf.text);
        break;
      }
      default: good = false;
    }
    // Both views are taken anew, since growing paths_ may have moved its buffer and left
    // `previous` pointing at the old one.
    const std::string_view path = std::string_view(paths_).substr(e.offset, e.length);
    const std::string_view before =
        first ? key : std::string_view(paths_).substr(previous_offset, previous_length);
    // Each leaf's path lies above the one before; the first is the row's key.
    if (!good || (first && path != key) || (!first && path <= before)) {
      clear();
      return false;
    }
    entries_.push_back(e);
    previous_offset = e.offset;
    previous_length = e.length;
    first = false;
  }
  // An empty blob never enters the loop and is refused here, so key() and last() have an entry to
  // name after a successful load.
  return !entries_.empty();
}

// Paths before lo are below p, those from hi on are not. Among paths a, c, e a search for d moves
// lo to 2, then hi to 2, and returns the index of e.
std::size_t PackedLeaves::lower_bound(std::string_view p) const {
  std::size_t lo = 0, hi = entries_.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (path(mid) < p) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace gearyard::db
