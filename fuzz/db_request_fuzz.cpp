// Requests from any client on the network: method, path, query flags and JSON body go through the
// REST service under the game's rules, on a real store.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "server/json.h"
#include "server/rest.h"
#include "server/rules.h"
#include "server/store.h"

using namespace gearyard::db;

namespace {

struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<Store> store;
  std::unique_ptr<RestService> game, open;

  Fixture() {
    char pattern[] = "/tmp/gearyard-fuzz-XXXXXX";
    dir = mkdtemp(pattern);
    store = std::make_unique<Store>(dir / "db.sqlite3", Sync::kNormal);
    RestSettings settings;
    settings.max_body = 1 << 20;
    settings.rules = std::shared_ptr<const Rules>(&Rules::game(), [](const Rules*) {});
    game = std::make_unique<RestService>(*store, settings);
    settings.rules = std::make_shared<Rules>(Rules::open());
    open = std::make_unique<RestService>(*store, settings);
    const Json seed = Json::parse(R"({"OpenBase126": {
        "Names": {"m1": {"name": "m1", "data_creation": "-8586237700854775808", "rating": 3, "creator_name": "a"}},
        "Icos": {"m1": {"ico": "/9j/"}}, "Datas": {"m1": {"data": "AAEC"}}, "Bans": {"dev": true}}})");
    const Change all{{}, &seed};
    store->write({&all, 1});
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

}  // namespace

// Input: one byte of flags, then "METHOD PATH\n", then the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture f;
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto line_end = rest.find('\n');
  const std::string_view head = rest.substr(0, line_end);
  const std::string_view body = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
  const auto space = head.find(' ');
  static const char* const kMethods[] = {"GET", "PUT", "PATCH", "POST", "DELETE", "HEAD"};
  RestRequest r;
  r.method = space == std::string_view::npos ? kMethods[flags % 6] : head.substr(0, space);
  const std::string path(space == std::string_view::npos ? head : head.substr(space + 1));
  r.path = path;
  r.shallow = flags & 0x10;
  r.silent = flags & 0x20;
  r.body = body;
  RestService& service = (flags & 0x40) ? *f.open : *f.game;
  RestReply reply = service.handle(r);
  if (reply.stream) {
    while (reply.stream->next(reply.body)) {
    }
  }
  // Every answer is JSON (or empty for 204), and every refusal says why.
  if (reply.status == 204) {
    if (!reply.body.empty()) std::abort();
    return 0;
  }
  const Json answer = parse_bounded(reply.body, 64);
  if (answer.is_discarded()) std::abort();
  if (reply.status >= 400 && !(answer.is_object() && answer.contains("error"))) std::abort();
  if (reply.status == 500) std::abort();  // the store refused something the service let through
  return 0;
}
