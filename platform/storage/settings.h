#pragma once
// The stored settings: a persistent map from text keys to 32-bit integers or texts, on SQLite in
// the data folder. Every write is its own committed transaction, so it survives a crash.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace gy {

class Settings {
 public:
  // Opens (or creates) the store in `file`; an in-memory store when `file` is empty.
  explicit Settings(const std::filesystem::path& file = {});
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  bool has(std::string_view key) const;
  int32_t get_int(std::string_view key, int32_t fallback = 0) const;  // fallback when missing or text
  std::string get_text(std::string_view key, std::string_view fallback = {}) const;
  void set_int(std::string_view key, int32_t value);
  void set_text(std::string_view key, std::string_view value);
  void erase(std::string_view key);
  void erase_all();

  // Every stored value, in key order (a recording of a session starts from them).
  struct Entry {
    std::string key;
    bool is_int = true;
    int32_t number = 0;
    std::string text;
  };
  std::vector<Entry> all() const;

 private:
  sqlite3_stmt* prepare(const char* sql) const;
  void close();
  void exec(const char* sql);
  sqlite3* db_ = nullptr;
  sqlite3_stmt* has_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* del_all_ = nullptr;
};

}  // namespace gy
