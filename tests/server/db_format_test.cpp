// The store's file format: runs of small leaves packed into one row answer exactly as one row per
// leaf does, whatever is written over, into or beside a pack, and a store of the first format
// (one row per leaf) is brought up to date when it opens and answers as before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "db_testkit.h"
#include "server/json.h"
#include "server/leaf_pack.h"
#include "server/store.h"

namespace {

using namespace gearyard::db;
using gearyard::dbtest::TempDir;

// One number from the database file: "PRAGMA user_version" or a count.
int64_t query(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  const int64_t v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// The fixture was written by the store of the first format, and its answers recorded with it:
// machine records, a dense and a sparse array, odd keys, deep nesting, escapes and extreme numbers.
TEST(DbFormat, AStoreOfTheFirstFormatOpensPackedAndAnswersAsBefore) {
  TempDir dir;
  const auto file = dir.path() / "db.sqlite3";
  std::filesystem::copy_file(GEARYARD_DB_DATA_DIR "/format1.sqlite3", file);
  ASSERT_EQ(query(file, "PRAGMA user_version"), 1);
  const int64_t rows_before = query(file, "SELECT count(*) FROM tree");

  std::ifstream in(GEARYARD_DB_DATA_DIR "/format1-answers.json");
  std::stringstream text;
  text << in.rdbuf();
  const Json answers = Json::parse(text.str());
  ASSERT_GT(answers.size(), 30u);
  const auto check = [&](const Store& store) {
    for (const auto& a : answers) {
      ReadOptions o;
      o.shallow = a[1].get<bool>();
      o.arrays = a[2].get<bool>();
      ASSERT_EQ(store.read(split_path(a[0].get<std::string>()), o), a[3].get<std::string>())
          << a[0] << " shallow " << o.shallow << " arrays " << o.arrays;
    }
  };
  {
    Store store(file);
    check(store);
  }
  EXPECT_EQ(query(file, "PRAGMA user_version"), 2);
  EXPECT_GT(query(file, "SELECT count(*) FROM tree WHERE type = 5"), 0);
  EXPECT_LT(query(file, "SELECT count(*) FROM tree"), rows_before / 4);
  EXPECT_EQ(query(file, "SELECT count(*) FROM big"), 1);  // the one long text
  EXPECT_EQ(query(file, "SELECT count(*) FROM sqlite_master WHERE name = 'tree_format1'"), 0);

  // Opened again it is left as it is, and takes writes into its packs.
  Store store(file);
  check(store);
  const Json one = 1, gone = nullptr;
  const std::vector<Change> changes = {{{"arr", "500"}, &one}, {{"arr", "501"}, &gone},
                                       {{"OpenBase126", "Names", "machine7", "rating"}, &gone}};
  store.write(changes);
  EXPECT_EQ(store.read({"arr", "500"}), "1");
  EXPECT_EQ(store.read({"arr", "501"}), "null");
  EXPECT_EQ(store.read({"arr", "502"}), "806");
  EXPECT_EQ(store.read({"OpenBase126", "Names", "machine7"}),
            R"({"creator_name":"c0","data_creation":"-85857","name":"machine7"})");
}

// A pack's blob round-trips, and a damaged one (cut short anywhere, a wrong type, paths out of
// order) is refused without reading past its end.
TEST(DbFormat, PacksRoundTripAndDamagedOnesAreRefused) {
  PackWriter writer;
  std::vector<std::pair<std::string, LeafValue>> leaves;
  const auto leaf = [](LeafType t, int64_t i, double d, std::string_view text) {
    LeafValue v;
    v.type = t;
    v.integer = i;
    v.real = d;
    v.text = text;
    return v;
  };
  leaves.emplace_back(encode_path({"a", "0"}), leaf(LeafType::kBool, 1, 0, {}));
  leaves.emplace_back(encode_path({"a", "1"}), leaf(LeafType::kInt, -9223372036854775807 - 1, 0, {}));
  leaves.emplace_back(encode_path({"a", "10"}), leaf(LeafType::kDouble, 0, -3.4028234663852886e38, {}));
  leaves.emplace_back(encode_path({"a", "10x", "\xC3\xA9"}), leaf(LeafType::kString, 0, 0, "t\"\n"));
  leaves.emplace_back(encode_path({"b"}), leaf(LeafType::kString, 0, 0, ""));
  for (const auto& [path, v] : leaves) writer.add(path, v);
  const std::string key = writer.first_path();
  const std::string blob = writer.data();

  PackedLeaves pack;
  ASSERT_TRUE(pack.load(key, blob));
  ASSERT_EQ(pack.size(), leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    EXPECT_EQ(pack.path(i), leaves[i].first);
    std::string a, b;
    append_json_leaf(a, pack.leaf(i));
    append_json_leaf(b, leaves[i].second);
    EXPECT_EQ(a, b);
  }
  EXPECT_EQ(pack.lower_bound(encode_path({"a", "10"})), 2u);
  EXPECT_EQ(pack.lower_bound(encode_path({"a", "2"})), 4u);

  for (std::size_t n = 0; n < blob.size(); ++n) {
    // Cut at an entry's end it is a shorter pack; anywhere else it is damaged.
    const std::string cut = blob.substr(0, n);
    // A vector, not a string, so that AddressSanitizer sees a read past its end.
    const std::vector<char> exact(cut.begin(), cut.end());
    if (pack.load(key, std::string_view(exact.data(), exact.size()))) {
      EXPECT_LT(pack.size(), leaves.size());
    }
  }
  EXPECT_FALSE(pack.load(encode_path({"other"}), blob));  // the first leaf is not the row's key
  std::string wrong_type = blob;
  wrong_type[2] = 9;  // the first leaf: its shared length, its rest (none), then its type
  EXPECT_FALSE(pack.load(key, wrong_type));
  PackWriter backwards;
  backwards.add(leaves[1].first, leaves[1].second);
  backwards.add(leaves[0].first, leaves[0].second);
  EXPECT_FALSE(pack.load(leaves[1].first, backwards.data()));
}

TEST(DbFormat, ANewerFormatIsRefusedAndLeftAlone) {
  TempDir dir;
  const auto file = dir.path() / "db.sqlite3";
  { Store store(file); }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA user_version=3", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_THROW(Store{file}, StoreError);
  EXPECT_EQ(query(file, "PRAGMA user_version"), 3);
}

// A long text is kept apart and answered a piece at a time, from the reading's own snapshot.
TEST(DbFormat, LongTextsComeInPiecesFromOneSnapshot) {
  TempDir dir;
  Store store(dir.path() / "db.sqlite3");
  std::string text;
  for (int i = 0; text.size() < 3'000'000; ++i) {
    text += "line " + std::to_string(i) + " \"quoted\" \\ \t\x01 \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\n";
  }
  Json record = Json::object();
  record["a"] = 1;
  record["data"] = text;
  record["z"] = std::string(600, 'z');
  const Change put{{"m"}, &record};
  store.write({&put, 1});

  auto stream = store.open_read({"m"});
  std::string answer;
  int pieces = 1;
  ASSERT_TRUE(stream->next(answer));
  const Json gone = "gone";
  const Change replace{{"m", "data"}, &gone};
  store.write({&replace, 1});
  while (stream->next(answer)) ++pieces;
  EXPECT_EQ(answer, to_text(record));
  EXPECT_GT(pieces, 20);
  stream.reset();
  EXPECT_EQ(store.read({"m", "data"}), "\"gone\"");
  EXPECT_EQ(store.read({"m", "z"}), "\"" + std::string(600, 'z') + "\"");
  EXPECT_EQ(query(store.file(), "SELECT count(*) FROM big"), 1);
}

// Random writes, replacements and deletions over and inside large arrays and records, applied to a
// packing store and to one that keeps a row per leaf: every answer must be the same.
class Twins {
 public:
  Twins() : packed_(dir_.path() / "packed.sqlite3", Sync::kNormal, true),
            plain_(dir_.path() / "plain.sqlite3", Sync::kNormal, false) {}

  void write(const std::vector<Change>& changes) {
    packed_.write(changes);
    plain_.write(changes);
  }

  void compare(const Path& path) {
    for (int mode = 0; mode < 3; ++mode) {
      ReadOptions o;
      o.shallow = mode == 1;
      o.arrays = mode != 2;
      ASSERT_EQ(packed_.read(path, o), plain_.read(path, o)) << join_path(path) << " mode " << mode;
    }
    ASSERT_EQ(packed_.exists(path), plain_.exists(path)) << join_path(path);
    ASSERT_EQ(packed_.child_keys(path), plain_.child_keys(path)) << join_path(path);
  }

  int64_t packed_rows() { return count("SELECT count(*) FROM tree WHERE type = 5"); }
  int64_t count(const char* sql) { return query(packed_.file(), sql); }

 private:
  TempDir dir_;
  Store packed_;
  Store plain_;
};

std::string random_key(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return std::to_string(rng() % 3000);
    case 1: return std::to_string(rng() % 30);
    case 2: return "k" + std::to_string(rng() % 12);
    default: return std::vector<std::string>{"name", "rating", "x", "007", "-3"}[rng() % 5];
  }
}

Path random_path(std::mt19937& rng, int least = 0) {
  Path p{std::vector<std::string>{"a", "b", "c"}[rng() % 3]};
  const int depth = least + static_cast<int>(rng() % (4 - least));
  for (int i = 0; i < depth; ++i) p.push_back(random_key(rng));
  return p;
}

Json random_scalar(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: return static_cast<int64_t>(rng() % 2000) - 1000;
    case 1: return static_cast<double>(rng() % 1000) / 16.0;
    case 2: return rng() % 2 == 0;
    case 3: return std::string(rng() % 8, 'v');
    default: return std::string(300 + rng() % 400, 'L');  // larger than a pack takes
  }
}

Json random_value(std::mt19937& rng) {
  switch (rng() % 5) {
    case 0: {
      Json a = Json::array();
      const int n = static_cast<int>(rng() % 3000);
      for (int i = 0; i < n; ++i) a.push_back(rng() % 50 == 0 ? random_scalar(rng) : Json(i % 7));
      return a;
    }
    case 1: {
      Json o = Json::object();
      const int n = static_cast<int>(rng() % 200);
      for (int i = 0; i < n; ++i) {
        Json r = Json::object();
        r["name"] = "m" + std::to_string(i);
        r["rating"] = static_cast<int64_t>(rng() % 50);
        if (rng() % 3 == 0) r["x"] = random_scalar(rng);
        o[random_key(rng)] = r;
      }
      return o;
    }
    case 2: return nullptr;
    default: return random_scalar(rng);
  }
}

TEST(DbFormat, PackedAndOneRowPerLeafAnswerAlike) {
  Twins twins;
  std::mt19937 rng(12);
  std::vector<Json> values;
  values.reserve(8);
  for (int round = 0; round < 300; ++round) {
    values.clear();
    std::vector<Change> changes;
    // Several paths in one write, as a PATCH gives: none the ancestor of another.
    const int n = rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 6) : 1;
    for (int i = 0; i < n; ++i) {
      // The first rounds lay down large values; then come writes over, into and beside them.
      const Path p = round < 12 ? Path{std::string(1, static_cast<char>('a' + round % 3))} : random_path(rng, 1);
      bool overlaps = false;
      for (const auto& c : changes) overlaps = overlaps || is_prefix(c.path, p) || is_prefix(p, c.path);
      if (overlaps) continue;
      values.push_back(round < 12 ? random_value(rng) : rng() % 4 ? random_scalar(rng) : random_value(rng));
      changes.push_back(Change{p, nullptr});
    }
    for (std::size_t i = 0; i < changes.size(); ++i) changes[i].value = values[i].is_null() ? nullptr : &values[i];
    twins.write(changes);
    for (const auto& c : changes) {
      ASSERT_NO_FATAL_FAILURE(twins.compare(c.path));
      Path parent = c.path;
      parent.pop_back();
      ASSERT_NO_FATAL_FAILURE(twins.compare(parent));
    }
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(twins.compare(random_path(rng)));
    if (round % 25 == 0) {
      ASSERT_NO_FATAL_FAILURE(twins.compare({}));
      if (round > 0) {
        EXPECT_GT(twins.packed_rows(), 10) << round;
      }
    }
  }
  ASSERT_NO_FATAL_FAILURE(twins.compare({}));
  EXPECT_GT(twins.packed_rows(), 10);
  // A long text leaves the table "big" with the row that names it.
  const Json none = nullptr;
  twins.write({{{"a"}, &none}, {{"b"}, &none}, {{"c"}, &none}});
  ASSERT_NO_FATAL_FAILURE(twins.compare({}));
  EXPECT_EQ(twins.count("SELECT count(*) FROM big"), 0);
  EXPECT_EQ(twins.count("SELECT count(*) FROM tree"), 0);
}

}  // namespace
