#include "server/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <optional>
#include <limits>

#include "server/leaf_pack.h"
#include "server/tree_text.h"

namespace gearyard::db {
namespace {

// 1: one row per leaf. 2: runs of small leaves may share a packed row (see leaf_pack.h), and
// long texts live in the table "big".
constexpr int kSchemaVersion = 2;
// The "type" of a row whose text is in "big", its "value" that row's id. SQLite reads the whole
// of a b-tree cell to compare a key with it, and copies cells into the tree's inner pages: a
// 16 MiB text in the tree made every search that passed it read 16 MiB.
constexpr int kBigTextRowType = 6;
constexpr std::size_t kInlineTextMax = 512;  // longer texts go to "big" [Units: bytes]

// The tables of the current format; "tree" must exist already. A row of "big" goes with the
// row of "tree" that names it, however that row is deleted.
constexpr const char* kBigTable =
    "CREATE TABLE big(id INTEGER PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TRIGGER tree_big AFTER DELETE ON tree WHEN old.type = 6 BEGIN"
    " DELETE FROM big WHERE id = old.value; END;";
constexpr const char* kTreeTable =
    "CREATE TABLE tree(path BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr int kBusyTimeoutMs = 10000;
constexpr int kBatchRows = 64;  // leaf rows per INSERT statement
constexpr std::size_t kIdleReaders = 16;  // reader connections kept open between requests

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw StoreError(std::string("database setup failed: ") + text);
  }
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      fail(db, "cannot prepare statement");
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Resets the statement when the scope that used it ends, whatever happened.
  struct Use {
    explicit Use(Statement& s) : s(s) {}
    ~Use() {
      sqlite3_reset(s.stmt_);
      sqlite3_clear_bindings(s.stmt_);
    }
    Statement& s;
  };

  void blob(int index, std::string_view bytes) {
    // A zero-length blob needs a non-null pointer, or SQLite binds NULL.
    static const char kEmpty = 0;
    const char* data = bytes.empty() ? &kEmpty : bytes.data();
    if (sqlite3_bind_blob(stmt_, index, data, static_cast<int>(bytes.size()), SQLITE_STATIC) !=
        SQLITE_OK) {
      fail(db_, "cannot bind");
    }
  }
  void integer(int index, int64_t v) {
    if (sqlite3_bind_int64(stmt_, index, v) != SQLITE_OK) fail(db_, "cannot bind");
  }
  void real(int index, double v) {
    if (sqlite3_bind_double(stmt_, index, v) != SQLITE_OK) fail(db_, "cannot bind");
  }
  void text(int index, std::string_view v) {
    if (sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8) !=
        SQLITE_OK) {
      fail(db_, "cannot bind");
    }
  }

  // True while rows come; throws on errors.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "database request failed");
  }
  void run() {
    while (step()) {
    }
  }
  void reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  int64_t column_int(int col) { return sqlite3_column_int64(stmt_, col); }
  std::string_view column_blob(int col) {
    const void* p = sqlite3_column_blob(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string_view();
  }
  LeafValue column_leaf(int type_col, int value_col) {
    LeafValue v;
    v.type = static_cast<LeafType>(sqlite3_column_int(stmt_, type_col));
    switch (v.type) {
      case LeafType::kBool:
      case LeafType::kInt: v.integer = sqlite3_column_int64(stmt_, value_col); break;
      case LeafType::kDouble: v.real = sqlite3_column_double(stmt_, value_col); break;
      case LeafType::kString: {
        const unsigned char* p = sqlite3_column_text(stmt_, value_col);
        const int n = sqlite3_column_bytes(stmt_, value_col);
        v.text = p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                   : std::string_view();
        break;
      }
      default:  // a row this program never writes: answer it as null-like false
        v.type = LeafType::kBool;
        v.integer = 0;
    }
    return v;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

class Store::Connection {
 public:
  Connection(const std::filesystem::path& file, Sync sync, bool writer) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close_v2(db_);
      db_ = nullptr;
      throw StoreError("cannot open " + file.string() + ": " + text);
    }
    try {
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      if (writer) setup_schema();
      exec(db_, sync == Sync::kFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
      // The writer keeps a large cache for big writes; readers, one per answer in flight, a
      // small one (the operating system caches the file as well).
      exec(db_, writer ? "PRAGMA cache_size=-32768" : "PRAGMA cache_size=-2048");
      prepare();
    } catch (...) {
      close();
      throw;
    }
  }
  ~Connection() { close(); }

  sqlite3* db() { return db_; }

  // The i-th range scan of this connection, for readings that need several at once.
  Statement& scan(std::size_t i) {
    while (scans_.size() <= i) {
      scans_.push_back(std::make_unique<Statement>(
          db_, "SELECT path, type, value FROM tree WHERE path >= ?1 AND path < ?2 ORDER BY path"));
    }
    return *scans_[i];
  }

  std::unique_ptr<Statement> range, first, before, delete_range, delete_point, insert, insert_many;
  std::unique_ptr<Statement> big_insert, big_value;
  std::unique_ptr<Statement> begin_read, begin_write, commit, rollback, savepoint, release, undo;

 private:
  void setup_schema() {
    exec(db_, "PRAGMA journal_mode=WAL");
    exec(db_, "BEGIN IMMEDIATE");
    try {
      int found = 0;
      bool table = false;
      {
        Statement version(db_, "PRAGMA user_version");
        Statement::Use use(version);
        found = version.step() ? static_cast<int>(version.column_int(0)) : 0;
        Statement tables(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tree'");
        Statement::Use use_tables(tables);
        table = tables.step();
      }
      if (found > kSchemaVersion) {
        throw StoreError("the database was made by a newer gearyard-db (format " +
                         std::to_string(found) + ")");
      }
      if (!table) {
        exec(db_, kTreeTable);
        exec(db_, kBigTable);
      } else if (found < kSchemaVersion) {
        pack_old_rows();
      }
      if (found != kSchemaVersion) exec(db_, "PRAGMA user_version=2");
      exec(db_, "COMMIT");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // A store of one row per leaf, rewritten with its small leaves packed, inside the transaction
  // that opens it: a crash on the way leaves the old table as it was.
  void pack_old_rows();

  void prepare() {
    range = std::make_unique<Statement>(
        db_, "SELECT path, type, value FROM tree WHERE path >= ?1 AND path < ?2 ORDER BY path");
    first = std::make_unique<Statement>(
        db_,
        "SELECT path, type, value FROM tree WHERE path >= ?1 AND path < ?2 ORDER BY path LIMIT 1");
    // The row just before a path: a packed row there may hold leaves from that path on. Only a
    // packed row's value is read, so that a large text before the path is never loaded.
    before = std::make_unique<Statement>(
        db_,
        "SELECT path, type, CASE WHEN type = 5 THEN value END FROM tree WHERE path < ?1 "
        "ORDER BY path DESC LIMIT 1");
    delete_range = std::make_unique<Statement>(db_, "DELETE FROM tree WHERE path >= ?1 AND path < ?2");
    delete_point = std::make_unique<Statement>(db_, "DELETE FROM tree WHERE path = ?1");
    insert = std::make_unique<Statement>(db_, "INSERT INTO tree(path, type, value) VALUES(?1, ?2, ?3)");
    std::string many = "INSERT INTO tree(path, type, value) VALUES(?,?,?)";
    for (int i = 1; i < kBatchRows; ++i) many += ",(?,?,?)";
    insert_many = std::make_unique<Statement>(db_, many.c_str());
    big_insert = std::make_unique<Statement>(db_, "INSERT INTO big(value) VALUES(?1) RETURNING id");
    big_value = std::make_unique<Statement>(db_, "SELECT value FROM big WHERE id = ?1");
    begin_read = std::make_unique<Statement>(db_, "BEGIN DEFERRED");
    begin_write = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
    savepoint = std::make_unique<Statement>(db_, "SAVEPOINT one_write");
    release = std::make_unique<Statement>(db_, "RELEASE one_write");
    undo = std::make_unique<Statement>(db_, "ROLLBACK TO one_write");
    commit = std::make_unique<Statement>(db_, "COMMIT");
    rollback = std::make_unique<Statement>(db_, "ROLLBACK");
  }

  void close() {
    scans_.clear();
    range.reset(); first.reset(); before.reset(); delete_range.reset(); delete_point.reset(); insert.reset();
    insert_many.reset(); big_insert.reset(); big_value.reset();
    begin_read.reset(); begin_write.reset(); commit.reset(); rollback.reset();
    savepoint.reset(); release.reset(); undo.reset();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<Statement>> scans_;
};

namespace {

// Ends a transaction that an exception left open.
class Transaction {
 public:
  Transaction(Statement& begin, Statement& commit, Statement& rollback)
      : commit_(commit), rollback_(rollback) {
    Statement::Use use(begin);
    begin.run();
  }
  ~Transaction() {
    if (open_) {
      Statement::Use use(rollback_);
      try {
        rollback_.run();
      } catch (const StoreError&) {
        // SQLite has already rolled back when the failure was fatal to the transaction.
      }
    }
  }
  void commit() {
    Statement::Use use(commit_);
    commit_.run();
    open_ = false;
  }

 private:
  Statement& commit_;
  Statement& rollback_;
  bool open_ = true;
};

std::string range_end(std::string_view encoded) {
  std::string end(encoded);
  end += kRangeEnd;
  return end;
}

// The key of the child of `parent` that the row at `path` lies in.
std::string_view child_of(std::string_view parent, std::string_view path) {
  std::string_view rest = path.substr(parent.size() + 1);
  return rest.substr(0, rest.find(kSeparator));
}

// Calls f(i) for 0 <= i < n in the byte order of the decimal texts of i ("0", "1", "10", "11",
// ..., "2", ...): the order of their rows in the table.
template <class F>
void in_text_order(std::size_t n, F f) {
  if (n == 0) return;
  f(std::size_t{0});
  const std::size_t last = n - 1;
  std::size_t i = 1;
  for (std::size_t visited = 0; visited < last; ++visited) {
    f(i);
    if (i <= last / 10) {
      i *= 10;
    } else {
      while (i % 10 == 9 || i + 1 > last) i /= 10;
      ++i;
    }
  }
}

static_assert(kPackedRowType == 5, "the statement `before` names the packed type");

[[noreturn]] void damaged() { throw StoreError("a row of the database is damaged"); }

void load_pack(PackedLeaves& pack, std::string_view key, std::string_view blob) {
  if (!pack.load(key, blob)) damaged();
}

// The packed row just before `lo`, opened into `pack`; false when that row is not packed.
bool pack_before(Statement& before, std::string_view lo, PackedLeaves& pack) {
  Statement::Use use(before);
  before.blob(1, lo);
  if (!before.step() || before.column_int(1) != kPackedRowType) return false;
  load_pack(pack, before.column_blob(0), before.column_blob(2));
  return true;
}

// The leaves of a range in storage order, packed rows opened into their leaves. A pack once
// opened is kept, so that a seek to another of its leaves costs no query; a scan therefore keeps
// to one snapshot of the tree (a read transaction, or one step of a write).
class LeafScan {
 public:
  LeafScan(Statement& forward, Statement& before, Statement& big)
      : forward_(&forward), before_(&before), big_(&big) {}
  LeafScan(LeafScan&&) = default;

  bool row = false;  // standing on a leaf of the range
  std::string path;  // the leaf's encoded path
  LeafValue leaf;    // its text is valid until the next move
  // With lazy_big, a text kept in "big" is not read: leaf.text stays empty and big_id names its
  // row there (0 for every other leaf).
  bool lazy_big = false;
  int64_t big_id = 0;

  const std::string& hi() const { return hi_; }

  // Stands on the first leaf in [lo, hi).
  void seek(std::string lo, std::string hi) {
    forward_->reset();
    started_ = false;
    hi_ = std::move(hi);
    bool inside = !pack_.empty() && pack_.key() <= lo && lo <= pack_.last();
    if (!inside && pack_before(*before_, lo, pack_)) inside = lo <= pack_.last();
    if (inside) {
      at_ = pack_.lower_bound(lo);
      in_pack_ = true;
      // No row lies between the pack's key and its last leaf: the table goes on just after the key.
      lo_.assign(pack_.key());
      lo_ += '\0';
      if (!take_from_pack()) row = false;
      return;
    }
    in_pack_ = false;
    lo_ = std::move(lo);
    advance_table();
  }

  void advance() {
    if (in_pack_) {
      ++at_;
      if (take_from_pack()) return;
      in_pack_ = false;
    }
    advance_table();
  }

  // Lets go of the statement and the pack.
  void reset() {
    forward_->reset();
    started_ = false;
    row = false;
    in_pack_ = false;
    pack_.clear();
  }

 private:
  // True when the pack decided where the scan stands: on its next leaf, or past the range's end.
  bool take_from_pack() {
    if (at_ >= pack_.size()) return false;
    if (pack_.path(at_) >= hi_) {
      row = false;
      return true;
    }
    row = true;
    path.assign(pack_.path(at_));
    leaf = pack_.leaf(at_);
    big_id = 0;
    return true;
  }

  void advance_table() {
    if (!started_) {
      forward_->blob(1, lo_);
      forward_->blob(2, hi_);
      started_ = true;
    }
    if (!forward_->step()) {
      row = false;
      return;
    }
    if (forward_->column_int(1) == kPackedRowType) {
      load_pack(pack_, forward_->column_blob(0), forward_->column_blob(2));
      at_ = 0;
      in_pack_ = true;
      if (!take_from_pack()) row = false;
      return;
    }
    row = true;
    path.assign(forward_->column_blob(0));
    big_id = 0;
    if (forward_->column_int(1) == kBigTextRowType && lazy_big) {
      leaf = LeafValue{};
      leaf.type = LeafType::kString;
      big_id = forward_->column_int(2);
      return;
    }
    if (forward_->column_int(1) == kBigTextRowType) {
      Statement::Use use(*big_);
      big_->integer(1, forward_->column_int(2));
      if (!big_->step()) damaged();
      text_.assign(big_->column_blob(0));
      leaf = LeafValue{};
      leaf.type = LeafType::kString;
      leaf.text = text_;
      return;
    }
    leaf = forward_->column_leaf(1, 2);
    if (leaf.type == LeafType::kString) {
      text_.assign(leaf.text);
      leaf.text = text_;
    }
  }

  Statement* forward_;
  Statement* before_;
  Statement* big_;
  std::string lo_, hi_;  // bound as they are: they live as long as the scan
  bool started_ = false;
  PackedLeaves pack_;
  std::size_t at_ = 0;
  bool in_pack_ = false;
  std::string text_;
};

// True when any leaf lies in [lo, hi).
bool any_leaf(Statement& first, Statement& before, std::string_view lo, std::string_view hi) {
  {
    Statement::Use use(first);
    first.blob(1, lo);
    first.blob(2, hi);
    if (first.step()) return true;
  }
  PackedLeaves pack;
  if (!pack_before(before, lo, pack)) return false;
  const std::size_t i = pack.lower_bound(lo);
  return i < pack.size() && pack.path(i) < hi;
}

LeafValue json_leaf(const Json& value) {
  LeafValue v;
  if (value.is_boolean()) {
    v.type = LeafType::kBool;
    v.integer = value.get<bool>() ? 1 : 0;
  } else if (value.is_number_integer() && !value.is_number_unsigned()) {
    v.type = LeafType::kInt;
    v.integer = value.get<int64_t>();
  } else if (value.is_number_unsigned() &&
             value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    v.type = LeafType::kInt;
    v.integer = static_cast<int64_t>(value.get<uint64_t>());
  } else if (value.is_number()) {  // doubles, and integers too large for 64 signed bits
    v.type = LeafType::kDouble;
    v.real = value.get<double>();
  } else {
    v.type = LeafType::kString;
    v.text = value.get_ref<const std::string&>();
  }
  return v;
}

// The rows of a write, made from its leaves in storage order: runs of small leaves go into
// packed rows, the others into rows of their own, many rows to a statement (most of the cost of
// a row is the statement's run, not the b-tree).
class LeafRows {
 public:
  // pack: false stores every leaf in a row of its own, as the first format did.
  LeafRows(Statement& one, Statement& many, Statement& big, bool pack = true)
      : one_(one), many_(many), big_(big), rows_(kBatchRows), pack_leaves_(pack) {}

  // `stable`: the leaf's text stays valid until finish(); otherwise it is copied.
  void add(std::string_view path, const LeafValue& leaf, bool stable) {
    if (!last_.empty() && path <= last_) throw StoreError("leaves out of storage order");
    last_.assign(path);
    const std::size_t size = pack_.entry_size(path, leaf);
    if (size > kPackLeafMax || !pack_leaves_) {
      cut();
      push_leaf(path, leaf, stable);
      return;
    }
    const std::size_t opened = path.size() + (leaf.type == LeafType::kString ? leaf.text.size() : 0);
    if (pack_.leaves() > 0 &&
        (pack_.leaves() >= kPackLeaves || pack_.bytes() + size > kPackBytes ||
         pack_.opened_bytes() + opened > kPackOpenedMax)) {
      cut();
    }
    if (pack_.leaves() == 0) {
      first_ = leaf;
      if (leaf.type == LeafType::kString) {
        first_text_.assign(leaf.text);
        first_.text = first_text_;
      }
    }
    pack_.add(path, leaf);
  }

  // The next leaf starts a new row: what comes after may not share a pack with what came before.
  void cut() {
    if (pack_.leaves() == 1) {
      push_leaf(pack_.first_path(), first_, false);
    } else if (pack_.leaves() > 1) {
      Row& r = next_row();
      r.path.assign(pack_.first_path());
      r.type = kPackedRowType;
      r.owned.swap(pack_.data());
      r.text = r.owned;
      commit_row();
    }
    pack_.clear();
  }

  // Inserts what is left; call before anything else changes the table.
  void finish() {
    cut();
    for (std::size_t i = 0; i < n_; ++i) {
      Statement::Use use(one_);
      bind(one_, 1, rows_[i]);
      one_.run();
    }
    n_ = 0;
  }

 private:
  struct Row {
    std::string path;
    int type = 0;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;  // a string leaf's text, or a pack's blob
    std::string owned;      // what `text` shows when it is not the caller's
  };

  Row& next_row() { return rows_[n_]; }
  void commit_row() {
    if (++n_ == kBatchRows) {
      Statement::Use use(many_);
      for (std::size_t i = 0; i < n_; ++i) bind(many_, 3 * static_cast<int>(i) + 1, rows_[i]);
      many_.run();
      n_ = 0;
    }
  }

  void push_leaf(std::string_view path, const LeafValue& leaf, bool stable) {
    Row& r = next_row();
    r.path.assign(path);
    r.type = static_cast<int>(leaf.type);
    r.integer = leaf.integer;
    r.real = leaf.real;
    if (leaf.type == LeafType::kString && leaf.text.size() > kInlineTextMax) {
      Statement::Use use(big_);
      big_.text(1, leaf.text);
      if (!big_.step()) throw StoreError("cannot store a long text");
      r.type = kBigTextRowType;
      r.integer = big_.column_int(0);
      big_.run();
    } else if (leaf.type == LeafType::kString && !stable) {
      r.owned.assign(leaf.text);
      r.text = r.owned;
    } else {
      r.text = leaf.text;
    }
    commit_row();
  }

  static void bind(Statement& s, int at, const Row& row) {
    s.blob(at, row.path);
    s.integer(at + 1, row.type);
    switch (row.type) {
      case static_cast<int>(LeafType::kBool):
      case static_cast<int>(LeafType::kInt):
      case kBigTextRowType: s.integer(at + 2, row.integer); break;
      case static_cast<int>(LeafType::kDouble): s.real(at + 2, row.real); break;
      case static_cast<int>(LeafType::kString): s.text(at + 2, row.text); break;
      default: s.blob(at + 2, row.text);
    }
  }

  Statement& one_;
  Statement& many_;
  Statement& big_;
  std::vector<Row> rows_;
  std::size_t n_ = 0;
  PackWriter pack_;
  LeafValue first_;  // the pack's first leaf, stored alone when no other joins it
  std::string first_text_;
  std::string last_;
  bool pack_leaves_;
};

// Rows go in in table order: appending to the b-tree instead of splitting its pages all over
// makes a large write several times faster, and neighbours in that order share packs.
void insert_value(LeafRows& rows, std::string& path, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
      return;
    case Json::value_t::object: {
      // Members are kept in answer order (integer keys first); the table wants byte order.
      std::vector<const Json::object_t::value_type*> members;
      members.reserve(value.size());
      for (const auto& member : value.get_ref<const Json::object_t&>()) members.push_back(&member);
      const auto by_bytes = [](const auto* a, const auto* b) { return a->first < b->first; };
      if (!std::is_sorted(members.begin(), members.end(), by_bytes)) {
        std::sort(members.begin(), members.end(), by_bytes);
      }
      for (const auto* member : members) {
        const std::size_t size = path.size();
        append_segment(path, member->first);
        insert_value(rows, path, member->second);
        path.resize(size);
      }
      return;
    }
    case Json::value_t::array: {
      char digits[24];
      in_text_order(value.size(), [&](std::size_t i) {
        const std::size_t size = path.size();
        const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
        append_segment(path, std::string_view(digits, static_cast<std::size_t>(end - digits)));
        insert_value(rows, path, value[i]);
        path.resize(size);
      });
      return;
    }
    default:
      rows.add(path, json_leaf(value), /*stable=*/true);
  }
}

// Keys of the children of the node stored under `parent`, in answer order. One seek per child:
// after a child's first leaf the scan jumps past that child's whole subtree.
std::vector<std::string> children(LeafScan& scan, const std::string& parent) {
  const std::string hi = range_end(parent);
  std::vector<std::string> keys;
  scan.seek(parent + kSeparator, hi);
  while (scan.row) {
    keys.emplace_back(child_of(parent, scan.path));
    scan.seek(range_end(parent + kSeparator + keys.back()), hi);
  }
  scan.reset();
  std::sort(keys.begin(), keys.end(), KeyLess());
  return keys;
}

}  // namespace

std::optional<std::string> value_error(const Json& value, std::size_t depth) {
  if (depth > kMaxDepth) return "data nests deeper than 32 levels";
  if (value.is_object()) {
    for (const auto& [key, child] : value.items()) {
      if (auto error = key_error(key)) return "invalid key \"" + key + "\": " + *error;
      if (auto error = value_error(child, depth + 1)) return error;
    }
  } else if (value.is_array()) {
    for (const auto& child : value) {
      if (auto error = value_error(child, depth + 1)) return error;
    }
  } else if (value.is_discarded() || value.is_binary()) {
    return "not a JSON value";
  }
  return std::nullopt;
}

struct Store::Job {
  std::span<const Change> changes;
  const WriteCheck* allowed = nullptr;
  bool refused = false;
  bool done = false;
  std::exception_ptr error;
};

struct Store::Lease {
  const Store* store;
  std::unique_ptr<Connection> conn;
  Lease(const Store* s, std::unique_ptr<Connection> c) : store(s), conn(std::move(c)) {}
  Lease(Lease&&) = default;
  ~Lease() {
    if (!conn) return;
    // A reader that answered something large keeps no large cache while it waits in the pool.
    int cache = 0, unused = 0;
    if (sqlite3_db_status(conn->db(), SQLITE_DBSTATUS_CACHE_USED, &cache, &unused, 0) == SQLITE_OK &&
        cache > (1 << 20)) {
      sqlite3_db_release_memory(conn->db());
    }
    std::unique_lock lock(store->pool_mutex_);
    // After a burst of long answers the pool keeps a few readers, not all of them.
    if (store->readers_.size() >= kIdleReaders) {
      lock.unlock();
      conn.reset();
      return;
    }
    store->readers_.push_back(std::move(conn));
  }
};

// --- streamed reads ----------------------------------------------------------------------------
//
// The text of a node is made from one read transaction, piece by piece, in answer order: an
// object whose keys cannot read as integers is answered in storage order straight from the scan;
// one with integer-like keys first has its integer keys collected (4 bytes each, counted against
// the memory budget) and sorted, then each of those children is read by its own range, and the
// other keys follow in storage order. Nothing else of the answer is ever held.

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;
// Rows a piece may read: a piece ends there even when short, so that making one never holds the
// thread long (a piece may also be empty).
constexpr std::size_t kPieceWork = 16 * 1024;

bool is_under(std::string_view path, std::string_view base) {
  return path.size() > base.size() && path.substr(0, base.size()) == base && path[base.size()] == kSeparator;
}

}  // namespace

class Store::Reader : public BodyStream {
 public:
  Reader(const Store& store, const Path& path, const ReadOptions& options, MemoryBudget* budget)
      : lease_(store.borrow()), options_(options), share_(budget, 0), budget_(budget) {
    Connection& c = *lease_.conn;
    {
      Statement::Use use(*c.begin_read);
      c.begin_read->run();
    }
    open_ = true;
    try {
      root_ = encode_path(path);
      Cursor& cursor = cursor_at(0);
      cursor.seek(root_, range_end(root_));
      if (!cursor.row) {
        pending_ = "null";
        finished_ = true;
        return;
      }
      start_value(root_, 0, std::nullopt, options_.shallow);
    } catch (...) {
      end_transaction();
      throw;
    }
  }

  ~Reader() override { end_transaction(); }

  bool next(std::string& out) override {
    out += pending_;
    pending_.clear();
    const std::size_t goal = out.size() + kPieceSize;
    std::size_t work = 0;
    while (!frames_.empty() && out.size() < goal && work < kPieceWork) work += step(out);
    if (frames_.empty()) finished_ = true;
    return !finished_;
  }

 private:
  // The connection goes back to the pool with no transaction open.
  void end_transaction() {
    if (blob_) close_text();
    for (auto& cursor : cursors_) cursor.reset();
    if (!open_) return;
    open_ = false;
    Connection& c = *lease_.conn;
    Statement::Use use(*c.commit);
    try {
      c.commit->run();
    } catch (const StoreError&) {
      sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }

  using Cursor = LeafScan;

  struct Frame {
    int64_t text_id = 0;  // a long text: its row in "big"
    int text_at = 0, text_size = 0;
    bool ints_frame = false;
    std::string base;         // encoded path of the object
    std::size_t cursor = 0;   // members: the (maybe shared) cursor; ints: the frame's own
    bool shallow = false;     // children answered as true
    // Members in storage order.
    bool skip_ints = false;
    bool any = false;
    bool close = false;
    std::string resume_after;  // a child answered by another cursor: continue past it
    // Integer keys first.
    std::vector<int32_t> ints;
    std::size_t next = 0;
    int64_t array_next = 0;
    bool array = false;
    bool text_keys = false;
    bool text_done = false;
    bool began = false;
    int collect_stage = 0;  // 0 not begun, 1 and 2 the two ranges of integer-like keys, 3 done
  };

  Cursor& cursor_at(std::size_t i) {
    while (cursors_.size() <= i) {
      cursors_.emplace_back(lease_.conn->scan(cursors_.size()), *lease_.conn->before, *lease_.conn->big_value);
      cursors_.back().lazy_big = true;  // answered piece by piece (see step_text)
    }
    return cursors_[i];
  }

  bool any_row(std::string_view lo, std::string_view hi) {
    Connection& c = *lease_.conn;
    return any_leaf(*c.first, *c.before, lo, hi);
  }

  // True when the object at `node` may have a key that reads as an integer, judged by its first
  // child key (the smallest in storage order).
  bool needs_int_order(const std::string& node, std::string_view first_key) {
    const char b = first_key.empty() ? 'x' : first_key.front();
    if (b > '9') return false;
    if (b >= '-') return true;
    return any_row(node + kSeparator + '-', node + kSeparator + ':');
  }

  // The cursor stands on the first row of `node`'s range. Answers a leaf at once; opens an object.
  void start_value(const std::string& node, std::size_t cursor, std::optional<std::size_t> parent,
                   bool shallow) {
    Cursor& c = cursor_at(cursor);
    if (c.path == node) {
      if (c.big_id) {
        Frame f;
        f.text_id = c.big_id;
        frames_.push_back(std::move(f));
      } else {
        append_json_leaf(pending_or_out(), c.leaf);
      }
      c.advance();
      return;
    }
    const std::string_view first = child_of(node, c.path);
    if (!needs_int_order(node, first)) {
      pending_or_out() += '{';
      Frame f;
      f.base = node;
      f.cursor = cursor;
      f.close = true;
      f.shallow = shallow;
      frames_.push_back(std::move(f));
      return;
    }
    if (parent) frames_[*parent].resume_after = node;
    push_ints(node, parent ? cursor + 1 : cursor, shallow);
  }

  // Output goes to the piece being made; before the first next() it waits in pending_.
  std::string& pending_or_out() { return out_ ? *out_ : pending_; }

  // The keys are collected a few hundred rows per step (see collect), so that no piece of the
  // answer, the first included, takes long to make.
  void push_ints(const std::string& node, std::size_t cursor, bool shallow) {
    Frame f;
    f.ints_frame = true;
    f.base = node;
    f.cursor = cursor;
    f.shallow = shallow;
    frames_.push_back(std::move(f));
  }

  // One step of collecting the integer keys of an Ints frame's object; the work done.
  std::size_t collect(Frame& f) {
    constexpr int kRowsPerStep = 256;
    Cursor& c = cursor_at(f.cursor);
    const std::string prefix = f.base + kSeparator;
    if (f.collect_stage == 0) {
      c.seek(prefix + '-', prefix + '.');
      f.collect_stage = 1;
      return 1;
    }
    int rows = 0;
    for (; c.row && rows < kRowsPerStep; ++rows) {
      const std::string key(child_of(f.base, c.path));
      if (const auto n = int_key(key)) {
        if (f.ints.size() == f.ints.capacity()) {
          const std::size_t more = std::max<std::size_t>(1024, f.ints.capacity()) * sizeof(int32_t);
          if (budget_ && !share_.grow(more)) throw BudgetError("the server's memory budget is spent");
          f.ints.reserve(f.ints.capacity() + more / sizeof(int32_t));
        }
        f.ints.push_back(*n);
      } else {
        f.text_keys = true;
      }
      c.advance();
      if (c.row && child_of(f.base, c.path) == key) c.seek(range_end(prefix + key), c.hi());
    }
    if (c.row) return static_cast<std::size_t>(rows) + 1;
    if (f.collect_stage == 1) {
      c.seek(prefix + '0', prefix + ':');
      f.collect_stage = 2;
      return static_cast<std::size_t>(rows) + 1;
    }
    if (!f.text_keys) {
      f.text_keys = any_row(prefix, prefix + '-') || any_row(prefix + ':', range_end(f.base));
    }
    std::sort(f.ints.begin(), f.ints.end());
    f.array = options_.arrays && !f.shallow && !f.text_keys && !f.ints.empty() && f.ints.front() >= 0 &&
              static_cast<int64_t>(f.ints.back()) < 2 * static_cast<int64_t>(f.ints.size());
    f.collect_stage = 3;
    return static_cast<std::size_t>(rows) + f.ints.size() / 64 + 1;
  }

  // One step of the top frame; returns the work done (rows read, roughly).
  std::size_t step(std::string& out) {
    out_ = &out;
    const std::size_t index = frames_.size() - 1;
    std::size_t work = 1;
    if (frames_[index].text_id) {
      work = step_text(out, index);
    } else if (frames_[index].ints_frame) {
      if (frames_[index].collect_stage < 3) work = collect(frames_[index]);
      else step_ints(out, index);
    } else {
      step_members(out, index);
    }
    out_ = nullptr;
    return work;
  }

  // A long text is read from its row in "big" a piece at a time, within the reading's snapshot,
  // so that eight readers of a 16 MiB text do not each hold it whole.
  std::size_t step_text(std::string& out, std::size_t index) {
    constexpr int kTextPiece = 64 * 1024;
    Frame& f = frames_[index];
    if (!blob_) {
      if (sqlite3_blob_open(lease_.conn->db(), "main", "big", "value", f.text_id, 0, &blob_) != SQLITE_OK) {
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        damaged();
      }
      f.text_size = sqlite3_blob_bytes(blob_);
      out += '"';
    }
    const int n = std::min(kTextPiece, f.text_size - f.text_at);
    text_piece_.resize(static_cast<std::size_t>(n));
    if (n > 0 && sqlite3_blob_read(blob_, text_piece_.data(), n, f.text_at) != SQLITE_OK) {
      fail(lease_.conn->db(), "cannot read a long text");
    }
    append_json_string_part(out, text_piece_);
    f.text_at += n;
    if (f.text_at >= f.text_size) {
      out += '"';
      close_text();
      frames_.pop_back();
    }
    return static_cast<std::size_t>(n) / 64 + 1;
  }

  void close_text() {
    sqlite3_blob_close(blob_);
    blob_ = nullptr;
    std::string().swap(text_piece_);
  }

  void step_members(std::string& out, std::size_t index) {
    Frame& f = frames_[index];
    Cursor& c = cursor_at(f.cursor);
    if (!f.resume_after.empty()) {
      c.seek(range_end(f.resume_after), c.hi());
      f.resume_after.clear();
    }
    if (!c.row || !is_under(c.path, f.base)) {
      if (f.close) out += '}';
      frames_.pop_back();
      return;
    }
    const std::string key(child_of(f.base, c.path));
    const std::string child = f.base + kSeparator + key;
    if (f.skip_ints && int_key(key)) {
      c.seek(range_end(child), c.hi());
      return;
    }
    if (f.any) out += ',';
    f.any = true;
    append_json_string(out, key);
    out += ':';
    if (f.shallow) {
      out += "true";
      c.seek(range_end(child), c.hi());
      return;
    }
    const std::size_t cursor = f.cursor;
    start_value(child, cursor, index, false);
  }

  void step_ints(std::string& out, std::size_t index) {
    Frame& f = frames_[index];
    if (!f.began) {
      out += f.array ? '[' : '{';
      f.began = true;
    }
    if (f.next < f.ints.size()) {
      const int32_t v = f.ints[f.next++];
      const std::string key = std::to_string(v);
      if (f.array) {
        for (; f.array_next < v; ++f.array_next) out += f.array_next == 0 ? "null" : ",null";
        if (f.array_next > 0) out += ',';
        f.array_next = static_cast<int64_t>(v) + 1;
      } else {
        if (f.next > 1) out += ',';
        append_json_string(out, key);
        out += ':';
      }
      if (f.shallow) {
        out += "true";
        return;
      }
      const std::string child = f.base + kSeparator + key;
      const std::size_t cursor = f.cursor;
      Cursor& c = cursor_at(cursor);
      // Runs of keys of one length follow each other in the table as well ("1000", "1001"):
      // a cursor that already stands on the child goes on without a new search.
      if (!c.row || (c.path != child && !is_under(c.path, child))) c.seek(child, range_end(f.base));
      if (!c.row || (c.path != child && !is_under(c.path, child))) {  // cannot happen within one snapshot; keep the text valid regardless
        out += "null";
        return;
      }
      start_value(child, cursor, std::nullopt, false);
      return;
    }
    if (f.text_keys && !f.text_done) {
      f.text_done = true;
      Frame members;
      members.base = f.base;
      members.cursor = f.cursor;
      members.skip_ints = true;
      members.any = !f.ints.empty();
      members.shallow = f.shallow;
      Cursor& c = cursor_at(f.cursor);
      const std::string prefix = f.base + kSeparator;
      c.seek(prefix, range_end(f.base));
      frames_.push_back(std::move(members));
      return;
    }
    out += f.array ? ']' : '}';
    frames_.pop_back();
  }

  Lease lease_;
  ReadOptions options_;
  BudgetShare share_;
  MemoryBudget* budget_;
  bool open_ = false;
  bool finished_ = false;
  std::string root_;
  std::string pending_;
  std::string* out_ = nullptr;
  std::deque<Cursor> cursors_;  // deque: a cursor stays put while deeper ones are added
  sqlite3_blob* blob_ = nullptr;  // the long text being answered
  std::string text_piece_;
  std::vector<Frame> frames_;
};

Store::Store(std::filesystem::path file, Sync sync, bool pack_leaves)
    : file_(std::move(file)), sync_(sync), pack_leaves_(pack_leaves) {
  writer_ = std::make_unique<Connection>(file_, sync_, /*writer=*/true);
  // Replaces SQLite's own checkpoint after a commit, which would hold the writer meanwhile.
  sqlite3_wal_hook(writer_->db(), &Store::on_commit, this);
  checkpointer_ = std::thread([this] { checkpoints(); });
}

Store::~Store() {
  {
    std::lock_guard lock(checkpoint_mutex_);
    stopping_ = true;
  }
  checkpoint_cv_.notify_all();
  checkpointer_.join();
  // Closing the last connection checkpoints what is left.
}

int Store::on_commit(void* store, sqlite3*, const char*, int frames) {
  constexpr int kCheckpointFrames = 1000;  // SQLite's own default
  if (frames >= kCheckpointFrames) {
    auto* self = static_cast<Store*>(store);
    {
      std::lock_guard lock(self->checkpoint_mutex_);
      self->checkpoint_due_ = true;
    }
    self->checkpoint_cv_.notify_one();
  }
  return SQLITE_OK;
}

void Store::checkpoints() {
  std::unique_ptr<Connection> own;
  std::unique_lock lock(checkpoint_mutex_);
  while (true) {
    checkpoint_cv_.wait(lock, [this] { return checkpoint_due_ || stopping_; });
    if (stopping_) return;
    checkpoint_due_ = false;
    lock.unlock();
    try {
      if (!own) own = std::make_unique<Connection>(file_, sync_, /*writer=*/false);
      // Passive: copies what no reader still needs, never waits for readers or the writer.
      sqlite3_wal_checkpoint_v2(own->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } catch (const StoreError&) {
      // The next commit asks again.
    }
    lock.lock();
  }
}

Store::Lease Store::borrow() const {
  {
    std::lock_guard lock(pool_mutex_);
    if (!readers_.empty()) {
      auto conn = std::move(readers_.back());
      readers_.pop_back();
      return Lease(this, std::move(conn));
    }
  }
  return Lease(this, std::make_unique<Connection>(file_, sync_, /*writer=*/false));
}

std::string Store::read(const Path& path, const ReadOptions& options) const {
  Reader reader(*this, path, options, nullptr);
  std::string out;
  while (reader.next(out)) {
  }
  return out;
}

std::unique_ptr<BodyStream> Store::open_read(const Path& path, const ReadOptions& options,
                                             MemoryBudget* budget) const {
  return std::make_unique<Reader>(*this, path, options, budget);
}

bool Store::exists(const Path& path) const {
  Lease lease = borrow();
  Connection& c = *lease.conn;
  const std::string lo = encode_path(path);
  return any_leaf(*c.first, *c.before, lo, range_end(lo));
}

std::vector<std::string> Store::child_keys(const Path& path) const {
  Lease lease = borrow();
  Connection& c = *lease.conn;
  Transaction tx(*c.begin_read, *c.commit, *c.rollback);
  LeafScan scan(*c.range, *c.before, *c.big_value);
  auto keys = children(scan, encode_path(path));
  tx.commit();
  return keys;
}

void Store::write(std::span<const Change> changes) { write_if(changes, {}); }

bool Store::write_if(std::span<const Change> changes, const WriteCheck& allowed) {
  std::vector<const Path*> paths;
  for (const auto& change : changes) {
    if (change.path.size() > kMaxDepth) throw StoreError("path deeper than 32 levels");
    for (const auto& key : change.path) {
      if (auto error = key_error(key)) throw StoreError("invalid key: " + *error);
    }
    if (change.value) {
      if (auto error = value_error(*change.value, change.path.size())) throw StoreError(*error);
    }
    paths.push_back(&change.path);
  }
  std::sort(paths.begin(), paths.end(), [](const Path* a, const Path* b) { return *a < *b; });
  for (std::size_t i = 1; i < paths.size(); ++i) {
    if (is_prefix(*paths[i - 1], *paths[i])) throw StoreError("overlapping paths in one write");
  }

  // Group commit: the first writer to find no commit running leads one for everything queued;
  // the others wait for theirs, and one of them leads the next.
  Job job;
  job.changes = changes;
  if (allowed) job.allowed = &allowed;
  std::unique_lock lock(queue_mutex_);
  queue_.push_back(&job);
  while (!job.done) {
    if (leader_active_) {
      queue_cv_.wait(lock);
      continue;
    }
    leader_active_ = true;
    std::vector<Job*> batch;
    batch.swap(queue_);
    lock.unlock();
    commit_batch(batch);
    lock.lock();
    for (Job* j : batch) j->done = true;
    leader_active_ = false;
    queue_cv_.notify_all();
  }
  if (job.error) std::rethrow_exception(job.error);
  return !job.refused;
}

void Store::commit_batch(const std::vector<Job*>& batch) {
  Connection& c = *writer_;
  const auto run = [](Statement& s) {
    Statement::Use use(s);
    s.run();
  };
  // The tree inside this transaction, with the batch's earlier writes in it.
  class WriterView : public TreeView {
   public:
    explicit WriterView(Connection& c) : c_(c) {}
    bool exists(const Path& path) const override {
      const std::string lo = encode_path(path);
      return any_leaf(*c_.first, *c_.before, lo, range_end(lo));
    }
    Json leaf(const Path& path) const override {
      const std::string lo = encode_path(path);
      LeafScan scan(*c_.range, *c_.before, *c_.big_value);
      scan.seek(lo, range_end(lo));
      Json value = nullptr;
      if (scan.row && scan.path == lo) {
        const LeafValue& v = scan.leaf;
        switch (v.type) {
          case LeafType::kBool: value = v.integer != 0; break;
          case LeafType::kInt: value = v.integer; break;
          case LeafType::kDouble: value = v.real; break;
          default: value = std::string(v.text);
        }
      }
      scan.reset();
      return value;
    }
    std::vector<std::string> child_keys(const Path& path) const override {
      LeafScan scan(*c_.range, *c_.before, *c_.big_value);
      return children(scan, encode_path(path));
    }

   private:
    Connection& c_;
  };
  try {
    Transaction tx(*c.begin_write, *c.commit, *c.rollback);
    for (Job* job : batch) {
      run(*c.savepoint);
      try {
        if (job->allowed && !(*job->allowed)(WriterView(c))) {
          job->refused = true;
        } else {
          apply(c, job->changes, pack_leaves_);
        }
        run(*c.release);
      } catch (const std::exception&) {
        // A store error, or a check that failed: this write only.
        job->error = std::current_exception();
        run(*c.undo);
        run(*c.release);
      }
    }
    tx.commit();
  } catch (const StoreError&) {
    // The transaction is gone as a whole: nothing of the batch was stored.
    for (Job* job : batch) {
      if (!job->error) job->error = std::current_exception();
    }
  }
}

namespace {

// Before a write replaces the range [node, end), a pack that holds leaves on both sides of one of
// its edges, or a leaf at an ancestor of the node, is cut: its other leaves go back in as the
// part before the range and the part after it.
void cut_packs(Statement& before, Statement& delete_point, Statement& one, Statement& many,
               Statement& big, const std::string& node, const std::string& end) {
  PackedLeaves pack;
  for (const bool at_start : {true, false}) {
    if (!pack_before(before, at_start ? node : end, pack)) continue;
    const bool across = at_start ? node < range_end(pack.last())
                                 : pack.key() >= node && pack.last() >= end;
    if (!across) continue;
    {
      Statement::Use use(delete_point);
      const std::string key(pack.key());
      delete_point.blob(1, key);
      delete_point.run();
    }
    LeafRows rows(one, many, big);
    bool after = false;
    for (std::size_t i = 0; i < pack.size(); ++i) {
      const std::string_view path = pack.path(i);
      if (path >= node && path < end) continue;
      const bool ancestor = path.size() < node.size() && node.compare(0, path.size(), path) == 0 &&
                            node[path.size()] == kSeparator;
      if (ancestor) continue;
      if (!after && path >= end) {
        rows.cut();  // the write's rows come between the two parts
        after = true;
      }
      rows.add(path, pack.leaf(i), /*stable=*/true);
    }
    rows.finish();
  }
}

}  // namespace

void Store::Connection::pack_old_rows() {
  exec(db_, "ALTER TABLE tree RENAME TO tree_format1");
  exec(db_, kTreeTable);
  exec(db_, kBigTable);
  {
    Statement rows(db_, "SELECT path, type, value FROM tree_format1 ORDER BY path");
    Statement one(db_, "INSERT INTO tree(path, type, value) VALUES(?1, ?2, ?3)");
    std::string sql = "INSERT INTO tree(path, type, value) VALUES(?,?,?)";
    for (int i = 1; i < kBatchRows; ++i) sql += ",(?,?,?)";
    Statement many(db_, sql.c_str());
    Statement big(db_, "INSERT INTO big(value) VALUES(?1) RETURNING id");
    LeafRows packed(one, many, big);
    Statement::Use use(rows);
    while (rows.step()) {
      const std::string path(rows.column_blob(0));
      packed.add(path, rows.column_leaf(1, 2), /*stable=*/false);
    }
    packed.finish();
  }
  exec(db_, "DROP TABLE tree_format1");
}

void Store::apply(Connection& c, std::span<const Change> changes, bool pack_leaves) {
  for (const auto& change : changes) {
    std::string node = encode_path(change.path);
    cut_packs(*c.before, *c.delete_point, *c.insert, *c.insert_many, *c.big_insert, node, range_end(node));
    {
      Statement::Use use(*c.delete_range);
      c.delete_range->blob(1, node);
      const std::string hi = range_end(node);
      c.delete_range->blob(2, hi);
      c.delete_range->run();
    }
    // A leaf at an ancestor would sit beside the new children: it goes.
    std::string ancestor;
    for (std::size_t i = 0; i < change.path.size(); ++i) {
      Statement::Use use(*c.delete_point);
      c.delete_point->blob(1, ancestor);
      c.delete_point->run();
      append_segment(ancestor, change.path[i]);
    }
    if (change.value) {
      LeafRows rows(*c.insert, *c.insert_many, *c.big_insert, pack_leaves);
      insert_value(rows, node, *change.value);
      rows.finish();
    }
  }
}

}  // namespace gearyard::db
