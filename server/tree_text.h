#pragma once
// The JSON text of leaves, and TreeText: the text of a whole subtree built at once from its leaf
// rows, read in storage order (byte order of their encoded paths). Children are answered in key
// order: 32-bit integer keys first by value, then the rest by bytes, which is the storage order
// already. The server answers by Store::open_read, piece by piece, without holding the tree;
// TreeText is the plain form of the same rules that the tests hold the pieces against.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gearyard::db {

// How a leaf's value is stored; the numbers are kept in the database's "type" column.
enum class LeafType : int { kBool = 1, kInt = 2, kDouble = 3, kString = 4 };

struct LeafValue {
  LeafType type = LeafType::kBool;
  int64_t integer = 0;  // kBool (0 or 1) and kInt
  double real = 0.0;    // kDouble
  std::string_view text;  // kString; only valid during the call that receives it
};

class TreeText {
 public:
  // arrays: answer an object whose keys are all non-negative integers, with the largest below
  // twice their count, as a JSON array (gaps are null), as the hosted service does.
  explicit TreeText(bool arrays) : arrays_(arrays) {}

  // relative: the leaf's encoded path below the node being read ("" for the node itself).
  // Rows must arrive in storage order.
  void add(std::string_view relative, const LeafValue& value);

  // The finished text; "null" when no row was added.
  std::string finish();

 private:
  struct Node {
    std::string key;
    bool object = true;
    LeafType type = LeafType::kBool;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<Node> children;
  };

  void pop();
  void emit(const Node& node, std::string& out) const;
  void emit_object(const Node& node, std::string& out) const;

  bool arrays_;
  bool any_ = false;
  std::size_t bytes_ = 0;  // rough size of the answer, to reserve it once
  std::vector<Node> open_;  // open_[0] is the node being read; open_[i + 1] is a child of open_[i]
};

void append_json_string(std::string& out, std::string_view text);
// The same without the quotes, for a text answered in pieces.
void append_json_string_part(std::string& out, std::string_view text);
void append_json_double(std::string& out, double value);
void append_json_leaf(std::string& out, const LeafValue& value);

}  // namespace gearyard::db
