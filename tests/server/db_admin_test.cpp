// The administrator's commands: import publishes as the game does, export and restore give back
// the same tree.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <string>

#include "db_testkit.h"
#include "server/admin.h"

namespace {

namespace fs = std::filesystem;
using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::run_db;
using gearyard::dbtest::TempDir;

// Runs the administrator's commands by their arguments and judges them by exit code, printed text
// and what a client then reads over HTTP. The first import fills the data folder before a server
// opens it; later commands in that test work on the same folder while the server runs, so the
// client must see their changes without a restart. The seed folder supplies the machines and later
// holds the backups. The second test covers refusals and exit codes.
void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Byte i is (i * 31 + seed) modulo 256: seed 0 gives 0, 31, 62, and at i = 9 it wraps to 279 - 256
// = 23. The data holds zeros and bytes that are not UTF-8, and the seeds used here differ from one
// another at every position.
std::string bytes_of(int seed, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>((i * 31 + seed) & 0xFF);
  return s;
}

TEST(DbAdmin, ImportExportRestoreRoundTrip) {
  TempDir dir;
  TempDir seed;
  const std::string cyrillic = "\xD0\xBC\xD0\xB0\xD1\x88\xD0\xB8\xD0\xBD\xD0\xB0";  // "машина"
  const std::vector<std::string> names = {"alpha", "Beta machine", cyrillic};
  for (size_t i = 0; i < names.size(); ++i) {
    // Lengths 1000, 1001 and 1002 leave 1, 2 and 0 bytes after groups of three, so Base64 with
    // two, one and no padding signs is covered.
    write(seed.path() / (names[i] + ".rgm"), bytes_of(static_cast<int>(i), 1000 + static_cast<int>(i)));
    write(seed.path() / (names[i] + ".jpg"), bytes_of(100 + static_cast<int>(i), 500));
  }
  write(seed.path() / "orphan.rgm", "no picture");       // skipped: no .jpg
  write(seed.path() / "bad.name.rgm", "x");              // skipped: not a key
  write(seed.path() / "bad.name.jpg", "x");
  write(seed.path() / "notes.txt", "not a machine");

  const std::string data = dir.path().string();
  const auto imported = run_db({"--data-dir", data, "import", seed.path().string()});
  ASSERT_EQ(imported.exit_code, 0) << imported.out;
  // notes.txt counts in neither number; the two skips are orphan and bad.name.
  EXPECT_NE(imported.out.find("3 published, 2 skipped"), std::string::npos) << imported.out;

  DbServer server(dir.path());
  Client client(server);
  const auto listing = nlohmann::json::parse(client.get("//OpenBase126/Names/.json").body);
  ASSERT_EQ(listing.size(), names.size());
  // Ten ticks of 100 ns per microsecond; the constant moves the start of the count from 1970 to
  // year 1.
  const auto now_ticks = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count() * 10 +
                         621355968000000000LL;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const auto& record = listing.at(names[i]);
    EXPECT_EQ(record.size(), 4u);
    EXPECT_EQ(record.at("name"), names[i]);
    EXPECT_TRUE(record.at("rating").is_number_integer());
    EXPECT_EQ(record.at("rating"), 1);
    EXPECT_EQ(record.at("creator_name"), "gearyard");
    // A local-kind date: bit 63 set, so a minus sign and 19 digits; ticks of the UTC instant.
    const std::string date = record.at("data_creation");
    ASSERT_EQ(date.size(), 20u);
    // The text is negative, so it is read as signed and then cast, which keeps the bits: the top
    // two must be 10, the lower 62 are the ticks.
    const uint64_t bits = static_cast<uint64_t>(std::stoll(date));
    EXPECT_EQ(bits >> 62, 2u);
    const int64_t ticks = static_cast<int64_t>(bits & ((uint64_t{1} << 62) - 1));
    EXPECT_LT(std::llabs(ticks - now_ticks), 600LL * 10000000);  // within ten minutes

    // The picture and the machine file, byte for byte, as standard padded Base64.
    const std::string path = "/OpenBase126/Icos/" + std::string(i == 1 ? "Beta%20machine" : names[i]) + ".json";
    EXPECT_EQ(client.get(path).body,
              "{\"ico\":\"" + gearyard::db::base64(bytes_of(100 + static_cast<int>(i), 500)) + "\"}");
    const std::string data_path = "/OpenBase126/Datas/" + std::string(i == 1 ? "Beta%20machine" : names[i]) + ".json";
    EXPECT_EQ(client.get(data_path).body,
              "{\"data\":\"" + gearyard::db::base64(bytes_of(static_cast<int>(i), 1000 + static_cast<int>(i))) + "\"}");
  }

  // A second import leaves the published machines alone.
  const std::string first_listing = client.get("/OpenBase126/Names.json").body;
  const auto again = run_db({"--data-dir", data, "import", seed.path().string()});
  // The three names now exist and join the two earlier skips, 3 + 2 = 5.
  EXPECT_NE(again.out.find("0 published, 5 skipped"), std::string::npos) << again.out;
  EXPECT_EQ(client.get("/OpenBase126/Names.json").body, first_listing);

  // Export while the server runs, damage the tree, restore it.
  ASSERT_EQ(run_db({"--data-dir", data, "ban", "add", "dev9"}).exit_code, 0);
  // Taken after the ban, so the reference for export and restore includes the ban list.
  const std::string whole = client.get("/.json").body;
  const fs::path backup = seed.path() / "backup.json";
  ASSERT_EQ(run_db({"--data-dir", data, "export", backup.string()}).exit_code, 0);
  std::ifstream in(backup);
  const auto exported = nlohmann::json::parse(in);
  EXPECT_EQ(exported, nlohmann::json::parse(whole));
  for (const auto& entry : fs::directory_iterator(seed.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left a temp file";
  }

  // One loss and one addition: a restore that only merged would bring Names back but leave junk
  // behind.
  ASSERT_EQ(client.del("/OpenBase126/Names.json").status, 200);
  ASSERT_EQ(client.put("/junk.json", "1").status, 200);
  ASSERT_EQ(run_db({"--data-dir", data, "restore", backup.string()}).exit_code, 0);
  EXPECT_EQ(client.get("/.json").body, whole);

  // A broken backup is refused and changes nothing.
  write(seed.path() / "broken.json", "{\"OpenBase126\":");
  EXPECT_EQ(run_db({"--data-dir", data, "restore", (seed.path() / "broken.json").string()}).exit_code, 1);
  // This one parses as JSON, but its key holds a dot, so the key rules must refuse it.
  write(seed.path() / "bad-key.json", R"({"a.b":1})");
  EXPECT_EQ(run_db({"--data-dir", data, "restore", (seed.path() / "bad-key.json").string()}).exit_code, 1);
  EXPECT_EQ(client.get("/.json").body, whole);
}

TEST(DbAdmin, OneServerPerDataFolderAndHelp) {
  TempDir dir;
  DbServer server(dir.path());
  // Port 0 lets the system choose, so the refusal cannot come from a port already taken.
  const auto second = run_db({"--data-dir", dir.path().string(), "--listen", "127.0.0.1:0", "serve"});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_NE(second.out.find("already serves"), std::string::npos) << second.out;

  const auto help = run_db({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("group of players"), std::string::npos);
  EXPECT_EQ(run_db({"--data-dir", dir.path().string(), "frobnicate"}).exit_code, 2);
  // The server still holds the folder, so 2 instead of 1 shows that the bad address is rejected
  // first.
  EXPECT_EQ(run_db({"--data-dir", dir.path().string(), "--listen", "nope", "serve"}).exit_code, 2);
}

}  // namespace
