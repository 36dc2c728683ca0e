// The certificates the server makes for itself, checked the way the game's client checks them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "db_testkit.h"

namespace {

namespace fs = std::filesystem;
using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::TempDir;

std::string content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DbTls, GeneratedCaVerifiesLoopbackNamesAndSurvivesReissue) {
  TempDir dir;
  TempDir other;
  DbServer server(dir.path());
  const std::string port = server.host().substr(server.host().rfind(':') + 1);
  EXPECT_EQ(Client(server).get("/.json").status, 200);
  EXPECT_EQ(Client("localhost:" + port, server.ca()).get("/.json").status, 200);

  // Another data folder's CA does not vouch for this server.
  DbServer stranger(other.path());
  const auto refused = Client(server.host(), stranger.ca()).get("/.json");
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());

  for (const char* key : {"ca-key.pem", "server-key.pem"}) {
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / key).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << key;
  }

  // A new name re-issues the server certificate with the same CA: players keep their CA file.
  const std::string ca_before = content(server.ca());
  const std::string cert_before = content(dir.path() / "server.pem");
  server.stop();
  DbServer again(dir.path(), {"--san", "gearyard.lan"});
  EXPECT_EQ(content(again.ca()), ca_before);
  EXPECT_NE(content(dir.path() / "server.pem"), cert_before);
  EXPECT_EQ(Client(again).get("/.json").status, 200);
}

}  // namespace
