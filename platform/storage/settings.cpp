/*
 * Keeps a key-to-value table in one SQLite connection. The constructor opens it, creates the table
 * and compiles the statements that later lookups and writes share; close() undoes this for the
 * destructor and for a constructor that fails halfway. A call puts a Reset guard on its statement,
 * binds what it needs, steps once and copies the result out before the guard clears the statement.
 * No transaction is opened by hand, so SQLite commits each write on its own.
 */
#include "platform/storage/settings.h"

#include <sqlite3.h>

#include <stdexcept>

namespace gy {

namespace {
// These numbers are stored in the kind column, so changing them would make existing stores
// misread.
enum Kind { kInt = 0, kText = 1 };
}

Settings::Settings(const std::filesystem::path& file) {
  const std::string name = file.empty() ? ":memory:" : file.string();
  // SQLite creates a missing file but not its folder. A bare file name has no parent and skips
  // this.
  if (!file.empty() && file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle that owns the message, so the text is copied
    // before the close frees it.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open the settings store " + name + ": " + msg);
  }
  // A store that opens but cannot be used (a damaged file) is closed again before the error
  // goes up: the caller moves the file aside and must not leave a handle on it.
  try {
    sqlite3_busy_timeout(db_, 2000);
    // Opening does not read the file yet, so one that is not a database is first noticed here,
    // inside the try.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
         "ival INTEGER, sval TEXT) WITHOUT ROWID");
    has_ = prepare("SELECT 1 FROM settings WHERE key = ?1");
    get_ = prepare("SELECT kind, ival, sval FROM settings WHERE key = ?1");
    // Overwriting replaces both value columns, so a key that changes from text to integer keeps no
    // old text.
    put_ = prepare("INSERT INTO settings (key, kind, ival, sval) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, sval = excluded.sval");
    del_ = prepare("DELETE FROM settings WHERE key = ?1");
    del_all_ = prepare("DELETE FROM settings");
  } catch (...) {
    close();
    throw;
  }
}

void Settings::close() {
  // Statements go before the connection, because sqlite3_close refuses while any are open.
  // Finalizing null does nothing, which covers a half-finished constructor.
  for (auto* s : {has_, get_, put_, del_, del_all_}) sqlite3_finalize(s);
  has_ = get_ = put_ = del_ = del_all_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

Settings::~Settings() { close(); }

void Settings::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(std::string("settings store: ") + msg);
  }
}

sqlite3_stmt* Settings::prepare(const char* sql) const {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db_));
  return s;
}

namespace {
// Without the reset, a statement that stopped on a row would keep its read transaction open. It
// runs after the return value is built, so column text is still valid while being copied.
struct Reset {
  sqlite3_stmt* s;
  ~Reset() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
};
void bind_key(sqlite3_stmt* s, std::string_view key) {
  // A string_view need not end in a zero, so the length is passed.
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}
}  // namespace

bool Settings::has(std::string_view key) const {
  Reset r{has_};
  bind_key(has_, key);
  return sqlite3_step(has_) == SQLITE_ROW;
}

int32_t Settings::get_int(std::string_view key, int32_t fallback) const {
  Reset r{get_};
  bind_key(get_, key);
  if (sqlite3_step(get_) != SQLITE_ROW || sqlite3_column_int(get_, 0) != kInt) return fallback;
  return static_cast<int32_t>(sqlite3_column_int64(get_, 1));
}

std::string Settings::get_text(std::string_view key, std::string_view fallback) const {
  Reset r{get_};
  bind_key(get_, key);
  if (sqlite3_step(get_) != SQLITE_ROW || sqlite3_column_int(get_, 0) != kText) return std::string(fallback);
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(get_, 2));
  // The byte count is asked for after the text, so it measures the UTF-8 form, and embedded zeros
  // survive.
  return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(get_, 2))) : std::string();
}

void Settings::set_int(std::string_view key, int32_t value) {
  Reset r{put_};
  bind_key(put_, key);
  sqlite3_bind_int(put_, 2, kInt);
  sqlite3_bind_int64(put_, 3, value);
  sqlite3_bind_null(put_, 4);
  if (sqlite3_step(put_) != SQLITE_DONE) throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db_));
}

void Settings::set_text(std::string_view key, std::string_view value) {
  Reset r{put_};
  bind_key(put_, key);
  sqlite3_bind_int(put_, 2, kText);
  sqlite3_bind_null(put_, 3);
  sqlite3_bind_text(put_, 4, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(put_) != SQLITE_DONE) throw std::runtime_error(std::string("settings store: ") + sqlite3_errmsg(db_));
}

void Settings::erase(std::string_view key) {
  Reset r{del_};
  bind_key(del_, key);
  sqlite3_step(del_);
}

void Settings::erase_all() {
  Reset r{del_all_};
  sqlite3_step(del_all_);
}

std::vector<Settings::Entry> Settings::all() const {
  std::vector<Entry> out;
  // Compiled for this call alone, so the shared statements are untouched.
  sqlite3_stmt* s = prepare("SELECT key, kind, ival, sval FROM settings ORDER BY key");
  while (sqlite3_step(s) == SQLITE_ROW) {
    Entry e;
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    e.key = k ? std::string(k, static_cast<size_t>(sqlite3_column_bytes(s, 0))) : std::string();
    e.is_int = sqlite3_column_int(s, 1) == kInt;
    // The column a value does not use is NULL: a text entry reads as number 0, an integer entry
    // keeps an empty text.
    e.number = static_cast<int32_t>(sqlite3_column_int64(s, 2));
    if (const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 3)))
      e.text = std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, 3)));
    out.push_back(std::move(e));
  }
  sqlite3_finalize(s);
  return out;
}

}  // namespace gy
