// Publishing, bans and votes over real HTTPS against gearyard-db started by the test with the
// game's own access rules: the whole dialogue through the editor's windows, a name that is taken,
// a banned device, a write the server refuses and its roll-back, and one vote a day.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

#include "db_testkit.h"
#include "editor/fireb.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/settings_keys.h"
#include "platform/net/base64.h"
#include "platform/net/json.h"
#include "platform/services/services.h"
#include "platform/storage/files.h"
#include "model/catalogue/packed_date.h"
#include "editor/rating_day.h"
#include "tests/support/shipped_game.h"
#include "tests/support/time_server.h"
#include "model/catalogue/service_messages.h"
#include "editor/messages.h"
#include "model/catalogue/scene_names.h"
#include "editor/interface_paths.h"

namespace gy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::TempDir;
using test_support::ShippedGame;

const fs::path kSeeds = GEARYARD_DB_SEED_DIR;
const std::string kSeedName = "Dune Buggy";

// The server with the game's rules, holding one published seed machine.
struct Server {
  TempDir dir;
  std::optional<DbServer> server;
  DbServer& db() { return *server; }
  const DbServer& db() const { return *server; }
  Server() {
    const fs::path seeds = dir.path() / "seeds";
    fs::create_directories(seeds);
    for (const char* ext : {".rgm", ".jpg"}) fs::copy_file(kSeeds / (kSeedName + ext), seeds / (kSeedName + ext));
    const auto r = gearyard::dbtest::run_db({"--data-dir", (dir.path() / "db").string(), "import", seeds.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    server.emplace(dir.path() / "db", std::vector<std::string>{"--rules", GEARYARD_DB_GAME_RULES});
  }
  net::Json get(const std::string& path) {
    Client c(db());
    std::string url;
    for (char ch : path) url += ch == ' ' ? std::string("%20") : std::string(1, ch);
    const auto r = c.get(url + "/.json");
    EXPECT_EQ(r.status, 200) << path << ": " << r.body << r.error;
    auto parsed = net::parse_json(r.body);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return std::move(parsed.value);
  }
  void ban(const std::string& device) {
    const auto r = gearyard::dbtest::run_db({"--data-dir", (dir.path() / "db").string(), "ban", "add", device});
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
};

// With GEARYARD_PUBLISH_SHOT=PREFIX and a display the dialogue runs in a window and leaves
// pictures of its windows (PREFIX-price.png, -name.png, -published.png, -list.png,
// -already-voted.png) to look at.
const char* shot_prefix() {
  const char* p = std::getenv("GEARYARD_PUBLISH_SHOT");
  return p && std::getenv("DISPLAY") ? p : nullptr;
}

GameOptions online(const Server& s) {
  GameOptions o = ShippedGame::headless();
  o.headless = !shot_prefix();
  o.db_host = s.db().host();
  o.db_ca = s.db().ca().string();
  return o;
}

struct Online : ShippedGame {
  fireb* fb = nullptr;
  Online(const std::string& name, const Server& s) : Online(name, online(s)) {}
  Online(const std::string& name, GameOptions o) : ShippedGame(name, std::move(o)) { attach(); }
  void attach() {
    fb = game->scene().find_component<fireb>();
    EXPECT_NE(fb, nullptr);
    game->frames(2);
    if (fb && fb->database) fb->database->record_sent = true;
  }
  Services& sv() { return game->services(); }
  void shot(const char* what) {
    if (!shot_prefix()) return;
    game->frames(20);
    std::string why;
    EXPECT_TRUE(game->screenshot(std::string(shot_prefix()) + "-" + what + ".png", &why)) << why;
  }
  bool shown(const std::string& path) {
    SceneObject* o = gui->find(path);
    return o && o->active_in_hierarchy();
  }
  // Frames (with the network's time to answer between them) until `done`, at most 20 s.
  bool run_until(const std::function<bool()>& done) {
    const auto until = steady_clock::now() + seconds(20);
    while (!done()) {
      if (steady_clock::now() > until) return false;
      game->frames(1);
      std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
  }
  fs::path saves() const { return game->services().data().saves(); }
};

std::string b64(const fs::path& file) { return net::base64_encode(*read_file(file)); }

}  // namespace
}  // namespace gy

// ---- bodies ----
namespace gy {
namespace {

// The editor with a machine of this device's own blocks, big enough to publish (20 parts).
void build_publishable(Online& g) {
  g.close_first_start_notices();
  const ObjRef box = g.editor->objs.at(0);
  for (int i = 0; i < 20; ++i) g.game->scene().spawn(*box, Vec3(0, 10.0f + 2 * i, 0), identity_quat(), g.root);
  g.sv().settings().set_int("money", 250);
  g.game->scene().find_with_tag(tag::MainCamera)->send(msg::ShowMoney);
}

// The menu's Publish button to the saved machine: price, creator name, machine name.
void publish_through_the_dialogue(Online& g, const std::string& creator, const std::string& name) {
  ASSERT_TRUE(g.press(ui_path::MenuButton));
  ASSERT_TRUE(g.press("menu_window/publish"));
  ASSERT_TRUE(g.run_until([&] { return g.editor->state == "send_q"; })) << g.editor->state;
  g.shot("price");
  ASSERT_TRUE(g.press("send_cost/yes"));
  ASSERT_EQ(g.editor->state, "input_constructor_name");
  set_input_text(g.gui->find("sender_nick/Panel/name"), creator);
  g.shot("name");
  ASSERT_TRUE(g.press("sender_nick/ok"));
  ASSERT_EQ(g.editor->state, "save");
  EXPECT_FALSE(g.shown("sender_nick")) << "the save dialog takes its place";
  set_input_text(g.gui->find("save_gui/Panel/name"), name);
  ASSERT_TRUE(g.press("save_gui/save"));
}

TEST(Publishing, UnderATakenNameTheMachineAndItsFilesGetANewName) {
  Server s;
  Online g("publish-taken", s);
  build_publishable(g);
  const net::Json seed_before = s.get("/OpenBase126/Names/" + kSeedName);
  publish_through_the_dialogue(g, "Tester", kSeedName);
  ASSERT_TRUE(g.run_until([&] { return g.shown("sended") || g.shown("connect_error"); }));
  ASSERT_TRUE(g.shown("sended")) << "the log ends: " << g.sv().log_lines.back();
  g.shot("published");
  EXPECT_FALSE(g.shown("loading_splash"));
  EXPECT_EQ(g.sv().settings().get_int("money"), 150);

  // The local pair moved to the name with a number appended; that is the name published.
  const std::string name = g.fb->temp_name;
  ASSERT_TRUE(std::regex_match(name, std::regex(kSeedName + "[0-9]{1,6}"))) << name;
  EXPECT_FALSE(fs::exists(g.saves() / (kSeedName + ".rgm")));
  EXPECT_FALSE(fs::exists(g.saves() / (kSeedName + ".jpg")));
  ASSERT_TRUE(fs::exists(g.saves() / (name + ".rgm")));
  ASSERT_TRUE(fs::exists(g.saves() / (name + ".jpg")));

  // The three pieces on the server.
  const net::Json record = s.get("/OpenBase126/Names/" + name);
  ASSERT_TRUE(record.is_object());
  EXPECT_EQ(record.find("name")->as_string(), name);
  EXPECT_EQ(record.find("rating")->as_int(), 1);
  EXPECT_EQ(record.find("creator_name")->as_string(), "Tester");
  EXPECT_EQ(record.find("data_creation")->as_string().size(), 20u);
  EXPECT_EQ(s.get("/OpenBase126/Icos/" + name).find("ico")->as_string(), b64(g.saves() / (name + ".jpg")));
  EXPECT_EQ(s.get("/OpenBase126/Datas/" + name).find("data")->as_string(), b64(g.saves() / (name + ".rgm")));
  // The machine that held the name is untouched.
  EXPECT_EQ(net::to_ascii_json(s.get("/OpenBase126/Names/" + kSeedName)), net::to_ascii_json(seed_before));

  // The requests in turn: the ban check, both names asked before anything is written, the pieces.
  const net::Database& db = *g.fb->database;
  auto url = [&](const std::string& path, const std::string& query = {}) { return db.url("/OpenBase126/" + path, query); };
  const std::vector<std::string> want = {
      "GET " + url("Bans/" + g.sv().device_id(), "shallow=true"),
      "GET " + url("Names/" + kSeedName, "shallow=true"),
      "GET " + url("Names/" + name, "shallow=true"),
      "PATCH " + url("Names/" + name),
      "PATCH " + url("Icos/" + name),
      "PATCH " + url("Datas/" + name)};
  std::vector<std::string> sent;
  for (const auto& r : db.sent) sent.push_back(r.method + " " + r.url);
  EXPECT_EQ(sent, want);
  // The record's members in the game's order.
  ASSERT_EQ(db.sent.size(), want.size());
  const net::JsonParseResult body = net::parse_json(db.sent[3].body);
  std::vector<std::string> keys;
  for (const auto& m : body.value.as_object().members()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "data_creation", "rating", "creator_name"}));
  EXPECT_EQ(keys::get_text(g.sv().settings(), keys::CreatorName), "Tester");
}

TEST(Publishing, ABannedDeviceIsRefusedAndNothingChanges) {
  Server s;
  Online g("publish-banned", s);
  build_publishable(g);
  s.ban(g.sv().device_id());
  ASSERT_TRUE(g.press(ui_path::MenuButton));
  ASSERT_TRUE(g.press("menu_window/publish"));
  ASSERT_TRUE(g.run_until([&] { return g.shown("ban_mess"); }));
  g.game->frames(10);
  EXPECT_EQ(g.editor->state, "menu") << "the editor stays where it was";
  EXPECT_FALSE(g.shown("send_cost"));
  EXPECT_FALSE(g.shown("loading_splash"));
  EXPECT_EQ(g.sv().settings().get_int("money"), 250);
  ASSERT_TRUE(g.press("ban_mess/ok"));
  EXPECT_FALSE(g.shown("ban_mess"));
}

TEST(Publishing, APieceTheServerRefusesTakesTheOthersBackOff) {
  // The game's rules refuse a picture over 2 MiB and a machine over 8 MiB of Base64: a real
  // refusal of the second or the third write.
  struct Case {
    const char* what;
    size_t picture_bytes, machine_bytes;
    size_t writes;  // PATCHes sent before the roll-back
  };
  const Case cases[] = {
      {"the picture is refused", 1'700'000, 4'000, 2},
      {"the machine is refused", 4'000, 6'500'000, 3},
  };
  Server s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Online g(std::string("publish-rollback-") + std::to_string(c.writes), s);
    g.close_first_start_notices();
    const std::string name = "big " + std::to_string(c.writes);
    std::string why;
    ASSERT_TRUE(write_file_atomic(g.saves() / (name + ".jpg"), Bytes(c.picture_bytes, 0x5A), &why)) << why;
    ASSERT_TRUE(write_file_atomic(g.saves() / (name + ".rgm"), Bytes(c.machine_bytes, 0xA5), &why)) << why;
    set_input_text(g.gui->find("sender_nick/Panel/name"), "");
    g.fb->object()->send(msg::shared_list::TakeCreatorName);
    g.fb->object()->send(msg::shared_list::Publish, name);
    ASSERT_TRUE(g.run_until([&] { return g.shown("connect_error") || g.shown("sended"); }));
    ASSERT_TRUE(g.shown("connect_error"));
    EXPECT_FALSE(g.shown("loading_splash"));
    // Wait for the deletions, then nothing of the machine is left on the server.
    ASSERT_TRUE(g.run_until([&] { return g.fb->database->pending() == 0; }));
    for (const char* piece : {"Names", "Icos", "Datas"})
      EXPECT_TRUE(s.get(std::string("/OpenBase126/") + piece + "/" + name).is_null()) << piece;
    std::vector<std::string> methods;
    for (const auto& r : g.fb->database->sent) methods.push_back(r.method + " " + r.url.substr(r.url.find("/OpenBase126/") + 13, 5));
    std::vector<std::string> want = {"GET Names"};
    const char* pieces[] = {"Names", "Icos/", "Datas"};
    for (size_t i = 0; i < c.writes; ++i) want.push_back(std::string("PATCH ") + pieces[i]);
    for (const char* p : pieces) want.push_back(std::string("DELETE ") + p);
    EXPECT_EQ(methods, want);
    // An empty creator name publishes under a made-up one and is stored empty.
    const auto record = net::parse_json(g.fb->database->sent.at(1).body);
    EXPECT_TRUE(std::regex_match(record.value.find("creator_name")->as_string(), std::regex("constructor[0-9]{1,6}")));
    EXPECT_TRUE(keys::has(g.sv().settings(), keys::CreatorName));
    EXPECT_EQ(keys::get_text(g.sv().settings(), keys::CreatorName), "");
  }

  // A machine whose files cannot be read is not published at all: nothing is written.
  Online g("publish-unreadable", s);
  g.close_first_start_notices();
  g.fb->object()->send(msg::shared_list::Publish, std::string("never saved"));
  ASSERT_TRUE(g.run_until([&] { return g.shown("connect_error"); }));
  ASSERT_TRUE(g.run_until([&] { return g.fb->database->pending() == 0; }));
  ASSERT_EQ(g.fb->database->sent.size(), 1u);
  EXPECT_EQ(g.fb->database->sent[0].method, "GET");
  EXPECT_FALSE(g.shown("loading_splash"));
}


// One vote a day by the network time of a real time server: the vote writes exactly the machine's
// rating, a second vote the same day only shows the already-voted message, and a new controller
// the same day keeps voting closed.
TEST(Voting, AVoteWritesOneMemberAndASecondThatDayIsRefused) {
  Server s;
  test_support::TimeServer chrony;
  GameOptions o = online(s);
  o.ntp_server = chrony.address();
  Online g("vote", o);
  g.close_first_start_notices();
  ASSERT_TRUE(g.run_until([&] { return !g.fb->vote_clock; }));
  EXPECT_TRUE(g.fb->can_rate) << "first start: voting is open at once";
  ASSERT_TRUE(keys::has(g.sv().settings(), keys::LastTime));

  ASSERT_TRUE(g.press(ui_path::MenuButton));
  ASSERT_TRUE(g.press("menu_window/shared"));
  ASSERT_TRUE(g.run_until([&] { return g.fb->buttons->child_count() > 0 && !g.shown("loading_splash"); }));
  g.shot("list");
  const std::string row = "users_mechs/scroll/buttons/user_button";
  ASSERT_EQ(get_text(g.gui->find(row + "/name")), kSeedName);
  const net::Json before = s.get("/OpenBase126/Names/" + kSeedName);
  const size_t sent_before = g.fb->database->sent.size();

  ASSERT_TRUE(g.press(row + "/vote_up"));
  ASSERT_TRUE(g.run_until([&] { return g.fb->database->pending() == 0; }));
  EXPECT_EQ(get_text(g.gui->find(row + "/rait")), "2");
  ASSERT_EQ(g.fb->database->sent.size(), sent_before + 1);
  const auto& vote = g.fb->database->sent.back();
  EXPECT_EQ(vote.method, "PATCH");
  EXPECT_EQ(vote.url, g.fb->database->url("/OpenBase126/Names"));
  EXPECT_EQ(vote.body, "{\"Dune Buggy/rating\":2}");
  net::Json after = s.get("/OpenBase126/Names/" + kSeedName);
  EXPECT_EQ(after.find("rating")->as_int(), 2);
  for (const char* member : {"name", "data_creation", "creator_name"})
    EXPECT_EQ(net::to_ascii_json(*after.find(member)), net::to_ascii_json(*before.find(member))) << member;
  const auto last = parse_packed(keys::get_text(g.sv().settings(), keys::LastTime));
  ASSERT_TRUE(last);
  EXPECT_EQ(utc_day(unpack_moment(*last)), utc_day(std::chrono::system_clock::now()));

  // The second vote of the day, on either button: the message, nothing sent, until it is closed.
  ASSERT_TRUE(g.press(row + "/vote_down"));
  EXPECT_TRUE(g.shown("aready_rate"));
  EXPECT_EQ(g.fb->state, "already_mess");
  g.shot("already-voted");
  ASSERT_TRUE(g.press(row + "/vote_up"));
  g.game->frames(5);
  EXPECT_EQ(g.fb->database->sent.size(), sent_before + 1);
  ASSERT_TRUE(g.press("aready_rate/ok"));
  EXPECT_FALSE(g.shown("aready_rate"));
  EXPECT_EQ(g.fb->state, "main");
  EXPECT_EQ(s.get("/OpenBase126/Names/" + kSeedName).find("rating")->as_int(), 2);

  // The editor scene made again the same day (as after play): voting stays closed.
  std::string why;
  ASSERT_TRUE(g.game->load_scene(&why)) << why;
  g.fb = g.game->scene().find_component<fireb>();
  ASSERT_NE(g.fb, nullptr);
  ASSERT_TRUE(g.run_until([&] { return !g.fb->vote_clock; }));
  EXPECT_FALSE(g.fb->can_rate);
}

// A vote whose write fails (the server has gone since the list was fetched): the connection error,
// the list closed, and the vote still counted as cast.
TEST(Voting, AFailedVoteShowsTheErrorClosesTheListAndStillCounts) {
  Server s;
  Online g("vote-failed", s);
  g.close_first_start_notices();
  ASSERT_TRUE(g.run_until([&] { return !g.fb->vote_clock; }));
  ASSERT_TRUE(g.fb->can_rate);
  ASSERT_TRUE(g.press(ui_path::MenuButton));
  ASSERT_TRUE(g.press("menu_window/shared"));
  ASSERT_TRUE(g.run_until([&] { return g.fb->buttons->child_count() > 0 && !g.shown("loading_splash"); }));
  const std::string before = keys::get_text(g.sv().settings(), keys::LastTime);
  s.db().stop();
  ASSERT_TRUE(g.press("users_mechs/scroll/buttons/user_button/vote_down"));
  ASSERT_TRUE(g.run_until([&] { return g.shown("connect_error"); }));
  EXPECT_FALSE(g.shown("users_mechs"));
  EXPECT_FALSE(g.shown("loading_splash"));
  EXPECT_FALSE(g.fb->can_rate);
  EXPECT_NE(keys::get_text(g.sv().settings(), keys::LastTime), before) << "the vote's time is stored";
  // Its OK leads back to the menu the list was opened from.
  ASSERT_TRUE(g.press("connect_error/ok"));
  g.game->frames(5);
  EXPECT_EQ(g.editor->state, "menu");
  EXPECT_TRUE(g.shown("menu_window"));
}

}  // namespace
}  // namespace gy
