// The shared list in the shipped game over real HTTPS against gearyard-db started by the test:
// pages of ten, both sorts, pictures (and the error picture), downloading into the editor, and
// answers that are not what the game expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "db_testkit.h"
#include "editor/constructor.h"
#include "editor/cost_meter.h"
#include "editor/fireb.h"
#include "editor/load_button.h"
#include "model/catalogue/menu_image.h"
#include "platform/image/image.h"
#include "platform/net/base64.h"
#include "platform/net/json.h"
#include "platform/services/services.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/platform/net/tls_stub.h"
#include "tests/editor/exploding_machine.h"
#include "tests/support/shipped_game.h"
#include "editor/interface_paths.h"

namespace gy {
namespace {

namespace fs = std::filesystem;
using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::TempDir;
using net::Json;

constexpr int64_t kMinute = 60ll * 10000000;
// 2020-01-01 00:00 as a local-kind packed date value (bit 63 set): -8586237700854775808.
constexpr int64_t kLocal2020 = static_cast<int64_t>(0x8000000000000000ull | 637134336000000000ull);

std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string b64(const std::string& bytes) {
  return net::base64_encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A small picture of one colour, as the game's own pictures are: JPEG bytes.
std::string jpeg_of(uint8_t r, uint8_t g, uint8_t b) {
  const auto bytes = encode_jpeg(Image(64, 40, r, g, b), 80);
  return std::string(bytes.begin(), bytes.end());
}

struct Published {
  std::string name;
  Json record;              // null: no record
  std::string ico_b64;      // "": no picture node
  std::string data_b64;     // "": no machine node
};

// A machine published as the game does it, through the server's rules.
void publish(Client& c, const Published& p) {
  auto path = [](const std::string& node, const std::string& name) {
    std::string escaped;
    for (char ch : name) escaped += ch == ' ' ? std::string("%20") : std::string(1, ch);
    return "/OpenBase126/" + node + "/" + escaped + ".json";
  };
  ASSERT_EQ(c.patch(path("Names", p.name), net::to_ascii_json(p.record)).status, 200) << p.name;
  if (!p.ico_b64.empty()) {
    Json ico = Json::object();
    ico.set("ico", p.ico_b64);
    ASSERT_EQ(c.patch(path("Icos", p.name), net::to_ascii_json(ico)).status, 200) << p.name;
  }
  if (!p.data_b64.empty()) {
    Json d = Json::object();
    d.set("data", p.data_b64);
    ASSERT_EQ(c.patch(path("Datas", p.name), net::to_ascii_json(d)).status, 200) << p.name;
  }
}

Json record(const std::string& name, int64_t date, int rating, const std::string& creator) {
  Json r = Json::object();
  r.set("name", name);
  r.set("data_creation", std::to_string(date));
  r.set("rating", rating);
  r.set("creator_name", creator);
  return r;
}

struct ListGame : test_support::ShippedGame {
  explicit ListGame(const std::string& name, const DbServer& server)
      : ShippedGame("shared-" + name, options_for(server)) {}
  static GameOptions options_for(const DbServer& server) {
    GameOptions o = headless();
    o.db_host = server.host();
    o.db_ca = server.ca().string();
    o.executable = GEARYARD_GAME_EXE;  // machines of the list are test-driven in a child of the game
    return o;
  }
  fireb* online() { return game->scene().find_component<fireb>(); }
  bool shown(const std::string& path) {
    SceneObject* o = gui->find(path);
    return o && o->active_in_hierarchy();
  }
  // Frames until `done` holds; the network answers in real time, headless frames run faster.
  bool until(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      game->frames(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Waits for a flow to end: the splash gone and nothing pending.
  bool settle() {
    return until([&] { return !shown("loading_splash") && online()->database && online()->database->pending() == 0; });
  }
  std::vector<SceneObject*> rows() {
    std::vector<SceneObject*> out;
    for (const auto& c : gui->find("users_mechs/scroll/buttons")->children())
      if (!c->destroyed()) out.push_back(c.get());
    return out;
  }
  static std::string text(SceneObject* row, const char* path) {
    SceneObject* o = row->find(path);
    auto* t = o ? o->get<ui::Text>() : nullptr;
    return t ? t->text : "?";
  }
  static const ui::Image* picture(SceneObject* row) { return row->find("Image")->get<ui::Image>(); }
  int picture_requests() {
    int n = 0;
    for (const auto& s : online()->database->sent) n += s.url.find("/OpenBase126/Icos/") != std::string::npos;
    return n;
  }
};

class SharedList : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<DbServer>(dir_.path(), std::vector<std::string>{"--rules", GEARYARD_DB_GAME_RULES});
    client_ = std::make_unique<Client>(*server_);
  }
  TempDir dir_;
  std::unique_ptr<DbServer> server_;
  std::unique_ptr<Client> client_;
};

// 25 machines: three pages of 10, 10 and 5, newest first; ten pictures a page fetched again for
// each page shown; a corrupt picture paints the error picture and the page still paints; the
// rating sort keeps ties in date order; records without members show what stands in for them.
TEST_F(SharedList, PagesSortsAndPictures) {
  const std::string red = b64(jpeg_of(220, 40, 40));
  for (int i = 0; i < 25; ++i) {
    // m00 is the oldest; ratings 0..3 repeat, so ties run through every page.
    Published p{"m" + std::string(i < 10 ? "0" : "") + std::to_string(i),
                record("", kLocal2020 + i * kMinute, i % 4, "maker" + std::to_string(i)), red, ""};
    p.record.set("name", p.name);
    if (i == 24) p.ico_b64 = "!!!! not base64 !!!!";           // the newest: corrupt Base64
    if (i == 23) p.ico_b64 = b64("\xff\xd8 no picture here");  // good Base64, no JPEG
    ASSERT_NO_FATAL_FAILURE(publish(*client_, p));
  }
  ListGame run("pages", *server_);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  run.online()->database->record_sent = true;
  run.press(ui_path::MenuButton);
  run.press("menu_window/shared");
  EXPECT_TRUE(run.shown("loading_splash"));
  ASSERT_TRUE(run.settle());
  ASSERT_TRUE(run.shown("users_mechs"));
  EXPECT_EQ(run.editor->state, "user_mechs");

  auto names_on_page = [&] {
    std::vector<std::string> out;
    for (SceneObject* r : run.rows()) out.push_back(ListGame::text(r, "name"));
    return out;
  };
  auto page0 = names_on_page();
  ASSERT_EQ(page0.size(), 10u);
  EXPECT_EQ(page0.front(), "m24");
  EXPECT_EQ(page0.back(), "m15");
  EXPECT_FALSE(run.shown("users_mechs/left"));
  EXPECT_TRUE(run.shown("users_mechs/right"));
  EXPECT_EQ(run.picture_requests(), 10);
  // The two bad pictures show the error picture; the others their own.
  EXPECT_EQ(ListGame::picture(run.rows()[0])->sprite, run.online()->tr_err);
  EXPECT_EQ(ListGame::picture(run.rows()[1])->sprite, run.online()->tr_err);
  ASSERT_NE(ListGame::picture(run.rows()[2])->picture, nullptr);
  EXPECT_EQ(ListGame::picture(run.rows()[2])->picture->width, 64);
  EXPECT_EQ(ListGame::text(run.rows()[2], "creator"), run.online()->created_text + ": maker22");
  EXPECT_EQ(ListGame::text(run.rows()[2], "rait"), "2");
  EXPECT_NE(ListGame::text(run.rows()[2], "img/data").find("20"), std::string::npos);

  run.press(ui_path::SharedListRight);
  ASSERT_TRUE(run.settle());
  EXPECT_EQ(names_on_page().front(), "m14");
  EXPECT_TRUE(run.shown("users_mechs/left") && run.shown("users_mechs/right"));
  run.press(ui_path::SharedListRight);
  ASSERT_TRUE(run.settle());
  const auto page2 = names_on_page();
  ASSERT_EQ(page2.size(), 5u);
  EXPECT_EQ(page2.front(), "m04");
  EXPECT_EQ(page2.back(), "m00");
  EXPECT_TRUE(run.shown("users_mechs/left"));
  EXPECT_FALSE(run.shown("users_mechs/right"));
  EXPECT_EQ(run.picture_requests(), 25) << "exactly five pictures for the last page";
  EXPECT_EQ(run.online()->page_index, 20);

  // By rating: 3s, then 2s, ..., each rating's machines newest first (the previous order).
  run.press("users_mechs/by_rating");
  ASSERT_TRUE(run.settle());
  EXPECT_EQ(run.online()->page_index, 0);
  const auto& by_rating = run.online()->names;
  ASSERT_EQ(by_rating.size(), 25u);
  const std::vector<std::string> first = {"m23", "m19", "m15", "m11", "m07", "m03", "m22"};
  EXPECT_EQ(std::vector<std::string>(by_rating.begin(), by_rating.begin() + 7), first);
  EXPECT_EQ(by_rating.back(), "m00");
  EXPECT_EQ(names_on_page().front(), "m23");
  // And back by date.
  run.press("users_mechs/by_date");
  ASSERT_TRUE(run.settle());
  EXPECT_EQ(names_on_page().front(), "m24");

  // Closing drops the listing and the rows and leads back to the editor.
  run.press("users_mechs/close");
  run.game->frames(2);
  EXPECT_FALSE(run.shown("users_mechs"));
  EXPECT_FALSE(run.online()->has_listing);
  EXPECT_TRUE(run.rows().empty());
  EXPECT_EQ(run.editor->state, "constructor");
}

// A machine from the list: test-driven in a child of the game while the frames go on, downloaded
// into tempory_user_mech, loaded into the editor with its blocks marked as another device's, and it
// drives. A damaged one, and one that flies apart on its test drive, never reach the editor.
TEST_F(SharedList, ADownloadLoadsIntoTheEditorAndDrivesAndADamagedOrExplodingOneIsRefused) {
  const std::string car = b64(read_bytes(GEARYARD_SOURCE_DIR "/tools/db/seed/Dune Buggy.rgm"));
  const auto exploding = test::exploding_machine(GEARYARD_SOURCE_DIR);
  ASSERT_NO_FATAL_FAILURE(publish(*client_, {"Exploding", record("Exploding", kLocal2020 + kMinute, 1, "x"),
                                             b64(jpeg_of(200, 40, 40)),
                                             b64(std::string(exploding.begin(), exploding.end()))}));
  const std::string pic = b64(jpeg_of(40, 160, 220));
  const int64_t t = kLocal2020;
  ASSERT_NO_FATAL_FAILURE(publish(*client_, {"Dune Buggy", record("Dune Buggy", t + 5 * kMinute, 3, "sam"), pic, car}));
  ASSERT_NO_FATAL_FAILURE(publish(*client_, {"Not Base64", record("Not Base64", t + 4 * kMinute, 1, "x"), pic, "#!*"}));
  ASSERT_NO_FATAL_FAILURE(publish(*client_, {"Junk", record("Junk", t + 3 * kMinute, 1, "x"), pic, b64("no machine")}));
  ASSERT_NO_FATAL_FAILURE(publish(*client_, {"No Machine", record("No Machine", t + 2 * kMinute, 1, "x"), pic, ""}));

  ListGame run("download", *server_);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  const size_t own_blocks = run.root->get_all_in_children<menu_image>().size();
  const fs::path downloaded = run.game->services().data().saves() / "tempory_user_mech.rgm";
  auto open_list = [&] {
    run.press(ui_path::MenuButton);
    run.press("menu_window/shared");
    ASSERT_TRUE(run.settle());
    ASSERT_TRUE(run.shown("users_mechs"));
  };
  auto load_row = [&](const std::string& name) {
    for (SceneObject* r : run.rows())
      if (ListGame::text(r, "name") == name) {
        // What the row's load button calls.
        r->get<load_button>()->SendLoad();
        return true;
      }
    return false;
  };

  // Each damaged machine: the load error, the list gone, nothing written, the editor's machine
  // as it was.
  for (const char* bad : {"Not Base64", "Junk", "No Machine"}) {
    SCOPED_TRACE(bad);
    ASSERT_NO_FATAL_FAILURE(open_list());
    ASSERT_TRUE(load_row(bad));
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(run.shown("mech_load_error"));
    EXPECT_FALSE(run.shown("users_mechs"));
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(run.root->get_all_in_children<menu_image>().size(), own_blocks);
    EXPECT_EQ(run.editor->state, "constructor") << "the list is gone, so the editor is back";
    EXPECT_TRUE(run.shown("constructor"));
    run.press("mech_load_error/ok");
    run.game->frames(2);
  }
  EXPECT_EQ(run.editor->state, "constructor");

  // The exploding machine: the splash says it is being checked while the game goes on, then the
  // notice says why it was refused; nothing was written or loaded.
  auto splash_text = [&] { return ListGame::text(run.gui->find("loading_splash"), "Text"); };
  ASSERT_NO_FATAL_FAILURE(open_list());
  ASSERT_TRUE(load_row("Exploding"));
  ASSERT_TRUE(run.until([&] { return splash_text() == "Checking the machine…"; }));
  const long long checking_from = run.game->frame_count();
  ASSERT_TRUE(run.until([&] { return run.shown("screen_refused"); }, 60));
  EXPECT_GT(run.game->frame_count() - checking_from, 20) << "the frames went on during the test drive";
  ASSERT_TRUE(run.settle());
  EXPECT_EQ(ListGame::text(run.gui->find("screen_refused"), "message"), "The machine flies apart on its own.");
  EXPECT_EQ(splash_text(), "Loading…");
  EXPECT_FALSE(run.shown("users_mechs"));
  EXPECT_FALSE(fs::exists(downloaded));
  run.game->frames(60);
  EXPECT_EQ(run.root->get_all_in_children<menu_image>().size(), own_blocks);
  EXPECT_EQ(run.editor->state, "constructor");
  run.press("screen_refused/ok");
  run.game->frames(2);
  EXPECT_FALSE(run.shown("screen_refused"));

  // The red line is the meter's as the scene tunes it: below the buggy, the buggy is too heavy.
  auto* meter = run.game->scene().find_component<cost_meter>();
  ASSERT_NE(meter, nullptr);
  const float red = std::exchange(meter->red_ms, 0.01f);
  ASSERT_NO_FATAL_FAILURE(open_list());
  ASSERT_TRUE(load_row("Dune Buggy"));
  ASSERT_TRUE(run.until([&] { return run.shown("screen_refused"); }, 60));
  EXPECT_EQ(ListGame::text(run.gui->find("screen_refused"), "message"), "The machine is too heavy to simulate.");
  EXPECT_FALSE(fs::exists(downloaded));
  run.press("screen_refused/ok");
  meter->red_ms = red;
  ASSERT_TRUE(run.settle());

  ASSERT_NO_FATAL_FAILURE(open_list());
  ASSERT_TRUE(load_row("Dune Buggy"));
  ASSERT_TRUE(run.settle());
  ASSERT_TRUE(run.until([&] { return run.editor->state == "constructor" && !fs::exists(downloaded); }));
  run.game->frames(200);  // the blocks arrive one a moment
  EXPECT_FALSE(run.shown("users_mechs"));
  EXPECT_FALSE(run.shown("mech_load_error"));
  const size_t blocks = run.root->get_all_in_children<menu_image>().size();
  EXPECT_GT(blocks, 5u);
  EXPECT_NE(blocks, own_blocks);
  EXPECT_TRUE(run.editor->can_build_ban) << "the blocks were placed on another device";

  run.press(ui_path::PlayButton);
  ASSERT_EQ(run.editor->state, "game");
  run.game->frames(60);
  const Vec3 start = run.root->position();
  run.game->input().key("up", true);
  run.game->frames(180);
  run.game->input().key("up", false);
  EXPECT_GT(glm::length(run.root->position() - start), 3.0f) << "the downloaded buggy drives";
}

// Listings the game cannot use: "null" (nothing published), wrong types, records of the wrong
// shape. The list opens with what it can show, or says it cannot; the game goes on.
TEST(SharedListHostile, WrongTypesAndMissingMembersGiveTheFailureOrWhatStandsInForThem) {
  TempDir dir;
  DbServer server(dir.path());  // open rules: any tree may be written
  Client c(server);
  ListGame run("hostile", server);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  auto open_list = [&] {
    run.press(ui_path::MenuButton);
    run.press("menu_window/shared");
    ASSERT_TRUE(run.settle());
  };
  // Nothing published: the connection error, back to the editor with its button.
  ASSERT_NO_FATAL_FAILURE(open_list());
  EXPECT_TRUE(run.shown("connect_error"));
  EXPECT_FALSE(run.shown("users_mechs"));
  run.press("connect_error/ok");
  run.game->frames(2);
  EXPECT_EQ(run.editor->state, "menu") << "back in the menu the list was opened from";
  run.press("menu_window/close");

  // An array where the listing should be.
  ASSERT_EQ(c.put("/OpenBase126/Names.json", "[1,2,3]").status, 200);
  ASSERT_NO_FATAL_FAILURE(open_list());
  EXPECT_TRUE(run.shown("connect_error"));
  run.press("connect_error/ok");
  run.press("menu_window/close");

  // Records of every wrong shape: the page paints them all.
  ASSERT_EQ(c.put("/OpenBase126/Names.json",
                  R"({"str": "just text", "num": 5, "bare": {"other": 1},
                      "odd": {"rating": "high", "data_creation": 12345, "creator_name": 7},
                      "utc": {"rating": 99999999999, "data_creation": "5248820354427387904", "creator_name": "u"}})")
                .status,
            200);
  ASSERT_EQ(c.put("/OpenBase126/Icos/bare.json", R"({"ico": 5})").status, 200);
  ASSERT_EQ(c.put("/OpenBase126/Icos/str.json", R"({"ico": "QUJD"})").status, 200);
  // A picture node without its picture ends the page like a failed picture request.
  ASSERT_EQ(c.put("/OpenBase126/Icos/num.json", R"({"x": 1})").status, 200);
  ASSERT_EQ(c.put("/OpenBase126/Icos/odd.json", R"({"ico": ""})").status, 200);
  ASSERT_EQ(c.put("/OpenBase126/Icos/utc.json", R"({"ico": []})").status, 200);
  ASSERT_NO_FATAL_FAILURE(open_list());
  EXPECT_TRUE(run.shown("connect_error"));
  EXPECT_FALSE(run.shown("users_mechs"));
  run.press("connect_error/ok");
  run.press("menu_window/close");
  ASSERT_EQ(c.put("/OpenBase126/Icos/num.json", R"({"ico": false})").status, 200);
  ASSERT_NO_FATAL_FAILURE(open_list());
  ASSERT_TRUE(run.shown("users_mechs"));
  ASSERT_EQ(run.rows().size(), 5u);
  for (SceneObject* r : run.rows()) {
    const std::string name = ListGame::text(r, "name");
    SCOPED_TRACE(name);
    EXPECT_EQ(ListGame::picture(r)->sprite, run.online()->tr_err);
    if (name == "bare" || name == "str" || name == "num") {
      EXPECT_EQ(ListGame::text(r, "rait"), "0");
      EXPECT_EQ(ListGame::text(r, "creator"), "error");
    }
    if (name == "utc") {
      EXPECT_EQ(ListGame::text(r, "rait"), "2147483647");
    }
    if (name == "odd" || name == "bare") {
      // No 20-character date: shown as 1900-01-01.
      EXPECT_NE(ListGame::text(r, "img/data").find("00"), std::string::npos) << ListGame::text(r, "img/data");
    }
  }
  // The sort by rating copes with them too.
  run.press("users_mechs/by_rating");
  ASSERT_TRUE(run.settle());
  EXPECT_EQ(run.online()->names.front(), "utc");
  EXPECT_EQ(run.rows().size(), 5u);
}

// A server that answers slowly with 10 MB of junk: the frames go on meanwhile (each cheap), and
// the list says it cannot be reached.
TEST(SharedListHostile, TenMegabytesOfJunkFromASlowServerLeaveTheGameResponsive) {
  TempDir dir;
  net::TlsStub stub(dir.path());
  stub.answer("HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n" + std::string(10485760, '{'));
  stub.delay_ms(1500);
  GameOptions o = ListGame::headless();
  o.db_host = stub.host();
  o.db_ca = stub.ca().string();
  test_support::ShippedGame run("shared-junk", o);
  ASSERT_NO_FATAL_FAILURE(run.close_first_start_notices());
  run.press(ui_path::MenuButton);
  run.press("menu_window/shared");
  SceneObject* error = run.gui->find("connect_error");
  int frames = 0;
  double worst_ms = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!error->active_in_hierarchy() && std::chrono::steady_clock::now() < end) {
    const auto t0 = std::chrono::steady_clock::now();
    run.game->frame();
    worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(error->active_in_hierarchy());
  EXPECT_GT(frames, 200) << "the game ran its frames while the answer came";
  // Generous for a loaded machine; a frame that waited for the answer would take over 1.5 s.
  EXPECT_LT(worst_ms, 1000.0);
  EXPECT_EQ(stub.requests(), 1);
  EXPECT_NE(std::find_if(run.game->services().log_lines.begin(), run.game->services().log_lines.end(),
                         [](const std::string& l) { return l == net::db_error::NotJson; }),
            run.game->services().log_lines.end());
}

}  // namespace
}  // namespace gy
