// Answers made piece by piece from the store: the same text as the whole tree would give, from
// one snapshot, within the memory budget.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

#include "db_testkit.h"
#include "server/json.h"
#include "server/leaf_pack.h"
#include "server/store.h"
#include "server/tree_text.h"

namespace {

using namespace gearyard::db;
using gearyard::dbtest::TempDir;

// The text of a node as the whole tree gives it: every leaf of the range into one TreeText. The
// table is read whole, packed rows opened, so that a pack that begins before the range counts.
std::string whole_text(const std::filesystem::path& file, const Path& path, bool arrays) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT path, type, value FROM tree ORDER BY path", -1, &st, nullptr);
  const std::string lo = encode_path(path);
  const std::string hi = lo + kRangeEnd;
  TreeText text(arrays);
  const auto add = [&](std::string_view row, const LeafValue& v) {
    if (row >= lo && row < hi) text.add(row.substr(lo.size()), v);
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    const std::string row(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    if (sqlite3_column_int(st, 1) == kPackedRowType) {
      PackedLeaves pack;
      const std::string blob(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
      EXPECT_TRUE(pack.load(row, blob));
      for (std::size_t i = 0; i < pack.size(); ++i) add(pack.path(i), pack.leaf(i));
      continue;
    }
    LeafValue v;
    v.type = static_cast<LeafType>(sqlite3_column_int(st, 1));
    v.integer = sqlite3_column_int64(st, 2);
    v.real = sqlite3_column_double(st, 2);
    std::string s;
    if (v.type == LeafType::kString) {
      s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
               static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
      v.text = s;
    } else if (sqlite3_column_int(st, 1) == 6) {  // a long text, kept in the table "big"
      sqlite3_stmt* big = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM big WHERE id = ?1", -1, &big, nullptr);
      sqlite3_bind_int64(big, 1, v.integer);
      EXPECT_EQ(sqlite3_step(big), SQLITE_ROW);
      s.assign(reinterpret_cast<const char*>(sqlite3_column_text(big, 0)),
               static_cast<std::size_t>(sqlite3_column_bytes(big, 0)));
      sqlite3_finalize(big);
      v.type = LeafType::kString;
      v.text = s;
    }
    add(row, v);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return text.finish();
}

// Keys that stress the answer order: integers (negative, gaps, dense runs), integer-like text
// ("007", "-0", out of 32 bits) and text around the digits in byte order.
Json random_tree(std::mt19937& rng, int depth) {
  const std::vector<std::string> odd = {"007", "-0", "2147483648", "-", " x", "+1", "a", "b", "~", "\xC3\xA9"};
  Json node = Json::object();
  const int n = static_cast<int>(rng() % (depth == 0 ? 60 : 8)) + 1;
  const int style = static_cast<int>(rng() % 4);
  for (int i = 0; i < n; ++i) {
    std::string key;
    switch (style) {
      case 0: key = std::to_string(i); break;                                   // dense array
      case 1: key = std::to_string(static_cast<int>(rng() % 40) - 10); break;  // sparse, negative
      case 2: key = odd[rng() % odd.size()] + (rng() % 2 ? std::to_string(i) : ""); break;
      default: key = rng() % 3 ? "k" + std::to_string(rng() % 100) : std::to_string(rng() % 20);
    }
    if (depth < 4 && rng() % 3 == 0) node[key] = random_tree(rng, depth + 1);
    else if (rng() % 4 == 0) node[key] = "text " + std::string(rng() % 300, 'x');
    else if (rng() % 3 == 0) node[key] = static_cast<double>(rng() % 1000) / 8.0;
    else node[key] = static_cast<int64_t>(rng() % 100);
  }
  return node;
}

TEST(DbStream, PiecesMakeTheTextOfTheWholeTree) {
  TempDir dir;
  const auto file = dir.path() / "db.sqlite3";
  Store store(file);
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    const Json tree = random_tree(rng, 0);
    const Change all{{"t"}, &tree};
    store.write({&all, 1});
    for (const Path& path : {Path{}, Path{"t"}, Path{"t", "0"}, Path{"t", "missing"}}) {
      for (const bool arrays : {true, false}) {
        ReadOptions options;
        options.arrays = arrays;
        ASSERT_EQ(store.read(path, options), whole_text(file, path, arrays)) << "round " << round;
      }
      // Shallow: each child of an object becomes true, in answer order.
      ReadOptions shallow;
      shallow.shallow = true;
      const std::string full = whole_text(file, path, false);
      const Json parsed = parse_bounded(full, 64);
      std::string expected = full;
      if (parsed.is_object()) {
        Json flat = Json::object();
        for (const auto& [key, value] : parsed.items()) flat[key] = true;
        expected = to_text(flat);
      }
      ASSERT_EQ(store.read(path, shallow), expected) << "round " << round;
    }
  }
  // A large answer comes in several pieces, and in one piece the same.
  std::string big = "{";
  for (int i = 0; i < 30000; ++i) big += (i ? ",\"" : "\"") + std::to_string(i * 3) + "\":[" + std::to_string(i) + ",\"v\"]";
  big += "}";
  const Json value = parse_bounded(big, 64);
  const Change change{{"big"}, &value};
  store.write({&change, 1});
  auto stream = store.open_read({"big"});
  std::string text;
  int pieces = 0;
  while (stream->next(text)) ++pieces;
  EXPECT_GT(pieces, 3);
  EXPECT_EQ(text, whole_text(file, {"big"}, true));
}

// Big writes put their rows in in table order, many to a statement: every length of array and
// object around the edges of that comes back whole.
TEST(DbStream, WritesOfEveryLengthComeBackWhole) {
  TempDir dir;
  Store store(dir.path() / "db.sqlite3");
  for (const int n : {1, 2, 9, 10, 11, 63, 64, 65, 99, 100, 101, 129, 1000, 1001, 12345}) {
    std::string array = "[", object = "{";
    for (int i = 0; i < n; ++i) {
      array += (i ? "," : "") + std::to_string(i % 3 == 0 ? i : -i);
      object += std::string(i ? "," : "") + "\"" + std::to_string(i * 7 % n) + "x\":" + std::to_string(i);
    }
    array += "]";
    object += "}";
    for (const std::string& text : {array, object}) {
      const Json value = parse_bounded(text, 4);
      const Change change{{"w"}, &value};
      store.write({&change, 1});
      ASSERT_EQ(store.read({"w"}), to_text(value)) << n;
    }
  }
}

TEST(DbStream, AReadSeesOneSnapshotAndKeepsToTheBudget) {
  TempDir dir;
  Store store(dir.path() / "db.sqlite3");
  std::string array = "[";
  for (int i = 0; i < 100000; ++i) array += (i ? ",\"" : "\"") + std::string(8, 'a') + "\"";
  array += "]";
  const Json first = parse_bounded(array, 4);
  const Change put{{"a"}, &first};
  store.write({&put, 1});

  // A write between the pieces changes nothing of what this reading answers.
  auto stream = store.open_read({});
  std::string text;
  ASSERT_TRUE(stream->next(text));
  const Json other = parse_bounded("\"gone\"", 4);
  const Change replace{{"a"}, &other};
  store.write({&replace, 1});
  while (stream->next(text)) {
  }
  EXPECT_EQ(text, "{\"a\":" + array + "}");
  EXPECT_EQ(store.read({}), "{\"a\":\"gone\"}");

  // Collecting 100,000 integer keys takes more than 64 KiB: refused, and the budget given back.
  store.write({&put, 1});
  MemoryBudget budget(64 * 1024);
  EXPECT_THROW(
      {
        auto s = store.open_read({"a"}, {}, &budget);
        std::string t;
        while (s->next(t)) {
        }
      },
      StoreError);
  EXPECT_EQ(budget.used(), 0u);
  MemoryBudget enough(1 << 20);
  auto s = store.open_read({"a"}, {}, &enough);
  std::string t;
  while (s->next(t)) {
  }
  EXPECT_EQ(t, array);
}

}  // namespace
