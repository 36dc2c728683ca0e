// The shared list's client against gearyard-db on loopback: a listing of 100,000 records fetched,
// parsed and sorted (and what the game's frames cost while it arrives), and the list paged and
// scrolled with 100 machines' pictures. Prints `name: value unit`; never run by ./test.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "bench/common/bench_util.h"
#include "db_testkit.h"
#include "editor/constructor.h"
#include "editor/interface_paths.h"
#include "model/catalogue/scene_names.h"
#include "editor/fireb.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/input/input.h"
#include "platform/net/base64.h"
#include "platform/net/database.h"
#include "platform/net/json.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace gy;
using bench::cpu_seconds;
using bench::figure;
using gearyard::dbtest::Client;
using gearyard::dbtest::DbServer;
using gearyard::dbtest::TempDir;
using Clock = std::chrono::steady_clock;

// With the top bit set the signed value is negative, so its decimal text starts with a minus sign.
// Adding a positive step moves it towards zero, so a later record still compares greater.
constexpr int64_t kLocal2020 = static_cast<int64_t>(0x8000000000000000ull | 637134336000000000ull);

// Returns one quoted key with its object and no outer braces, so that the caller can join many
// records with commas into a single PATCH body.
std::string record(int i) {
  // Ratings in a small range, so the rating sort has long runs of ties.
  const std::string name = "machine " + std::to_string(i);
  net::Json r = net::Json::object();
  r.set("name", name);
  // Dates repeat after 50,000 records: records 0 and 50,000 carry the same one, so the date sort
  // meets ties too.
  r.set("data_creation", std::to_string(kLocal2020 + int64_t(i % 50000) * 600000000ll));
  // The remainder gives 41 ratings from -20 to 20: record 1 gets 6 - 20 = -14 and record 2 gets 12
  // - 20 = -8. At 100,000 records about 2,439 share each rating.
  r.set("rating", (i * 7919) % 41 - 20);
  r.set("creator_name", "player" + std::to_string(i % 977));
  return net::to_ascii_json(net::Json(name)) + ":" + net::to_ascii_json(r);
}

// Starts a headless game against the given server and closes its two opening windows, in this
// order and with a frame run between the presses. Returns null, with the reason on stderr, if the
// scene does not load.
std::unique_ptr<Game> start_game(const std::filesystem::path& data, const DbServer& server) {
  register_game_components();
  GameOptions o;
  o.headless = true;
  o.data_dir = data;
  o.db_host = server.host();
  o.db_ca = server.ca().string();
  auto g = std::make_unique<Game>(o);
  std::string why;
  if (!g->load_scene(&why)) {
    std::fprintf(stderr, "scene: %s\n", why.c_str());
    return nullptr;
  }
  g->frames(30);
  g->ui().press("help_q/no");
  g->frames(1);
  g->ui().press("wats_new/ok");
  g->frames(120);
  return g;
}

// CPU time of one frame, in ms.
double frame_ms(Game& g) {
  const double t = cpu_seconds();
  g.frame();
  return (cpu_seconds() - t) * 1000;
}

// Runs frames until the splash is gone and nothing is pending; returns each frame's CPU time.
std::vector<double> run_flow(Game& g, fireb& f, int limit_s = 120) {
  std::vector<double> ms;
  const auto end = Clock::now() + std::chrono::seconds(limit_s);
  SceneObject* splash = g.scene().find_with_tag(tag::Interface)->find(ui_path::LoadingSplash);
  while (Clock::now() < end) {
    // The frame runs before the check, so a button pressed just before the call gets a frame to
    // act in and the result is not empty.
    ms.push_back(frame_ms(g));
    // Both conditions are needed: the request goes out only after the splash, so nothing is
    // pending at first either.
    if (!splash->active_self() && f.database->pending() == 0) break;
    // The pause leaves time for the answer to arrive and does not show in the figures, which count
    // CPU time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ms;
}

// Fills a fresh database, times the client's steps alone over three rounds, then repeats the fetch
// inside a running game. A nonzero return becomes the exit code of the program.
int listing(int records) {
  TempDir dir;
  DbServer server(dir.path());
  Client setup(server);
  // Batches of 10,000 keep each body within the server's limit: 25,000 records go out as 10,000,
  // 10,000 and 5,000. PATCH merges each batch into the node, where PUT would replace the ones
  // before.
  for (int first = 0; first < records; first += 10000) {
    std::string body = "{";
    for (int i = first; i < std::min(records, first + 10000); ++i) {
      if (i > first) body += ',';
      body += record(i);
    }
    body += '}';
    if (setup.patch("/OpenBase126/Names.json?print=silent", body).status != 204) {
      std::fprintf(stderr, "filling Names failed\n");
      return 1;
    }
  }
  const std::string n = std::to_string(records);

  // The client alone: wall time of the request, then parse and sort on this one thread.
  auto db = net::Database::open({server.host(), server.ca().string(), {}, 0});
  auto names = db->root()->child("OpenBase126")->child("Names");
  std::string raw;
  std::vector<double> fetch, parse, by_date, by_rating;
  for (int round = 0; round < 3; ++round) {
    // The text is moved out of the snapshot into a string that outlives the round, since it is
    // parsed below and its size is printed after the loop.
    names->on_fetch = [&](net::DbSnapshot& s) { raw = std::move(s.raw); };
    const auto t0 = Clock::now();
    names->fetch();
    while (db->pending() > 0) {
      db->poll();
      // The answer is noticed only at a poll, so this pause can add about 0.2 ms to the wall time.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    fetch.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    double t = cpu_seconds();
    net::JsonParseResult parsed = net::parse_json(raw);
    parse.push_back((cpu_seconds() - t) * 1000);
    // The count also proves that no two records shared a key.
    if (!parsed.ok() || parsed.value.as_object().size() != size_t(records)) {
      std::fprintf(stderr, "listing: %s\n", parsed.error.c_str());
      return 1;
    }
    // The game's own sorts, on a controller that holds the listing.
    fireb f;
    f.apparats_names = std::move(parsed.value);
    // The date sort as the client's worker makes it of a fresh listing.
    t = cpu_seconds();
    fireb::ListingOrder order = fireb::listing_by_date(f.apparats_names);
    by_date.push_back((cpu_seconds() - t) * 1000);
    // The date order goes into the controller before the rating sort runs on it. Both moves fall
    // between the two timings and count in neither.
    f.names = std::move(order.names);
    f.name_index = std::move(order.index);
    t = cpu_seconds();
    f.sort_by_rating();
    by_rating.push_back((cpu_seconds() - t) * 1000);
  }
  figure("listing_" + n + "_bytes", double(raw.size()) / 1e6, "MB");
  figure("listing_" + n + "_fetch_and_parse_wall", bench::median(fetch), "ms");
  figure("listing_" + n + "_parse_cpu", bench::median(parse), "ms");
  figure("listing_" + n + "_sort_by_date_cpu", bench::median(by_date), "ms");
  figure("listing_" + n + "_sort_by_rating_cpu", bench::median(by_rating), "ms");
  // This adds two medians, which is not the median of the sums: parses of 10, 12 and 30 ms with
  // sorts of 5, 9 and 6 ms give 12 + 6 = 18, while the rounds' own sums have the median 21.
  figure("listing_" + n + "_parse_and_sort_cpu", bench::median(parse) + bench::median(by_date), "ms");

  // In the game: the frames while the listing arrives, and the frame that takes it.
  const std::filesystem::path data = dir.path() / "game";
  auto g = start_game(data, server);
  if (!g) return 1;
  fireb* f = g->scene().find_component<fireb>();
  g->ui().press(ui_path::MenuButton);
  g->frames(1);
  g->ui().press("menu_window/shared");
  // The 2 s splash first, then the request; the frame in which the answer is handed out sorts.
  std::vector<double> arriving;
  double taking = 0;
  const auto end = Clock::now() + std::chrono::seconds(120);
  bool asked = false;
  while (Clock::now() < end && !f->has_listing) {
    const int pending = f->database->pending();
    const double ms = frame_ms(*g);
    // Pending is looked at before and after the frame, so the frame that sends the request already
    // counts. Once set, the flag stays set, and frames of the splash are left out.
    asked = asked || pending > 0 || f->database->pending() > 0;
    // The flag was still false when the loop condition was tested, so this very frame took the
    // listing. Its time is kept apart from the arriving frames.
    if (f->has_listing) {
      taking = ms;
    } else if (asked) {
      arriving.push_back(ms);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  figure("listing_" + n + "_frames_while_arriving", double(arriving.size()), "frames");
  figure("listing_" + n + "_frame_while_arriving_max_cpu", arriving.empty() ? 0 : *std::max_element(arriving.begin(), arriving.end()), "ms");
  figure("listing_" + n + "_frame_taking_it_cpu", taking, "ms");
  return 0;
}

// Stores the machines with one picture each, opens the shared list in the game, then visits each
// page and drags it while timing the frames.
int scrolling(int machines) {
  TempDir dir;
  DbServer server(dir.path());
  Client setup(server);
  // Pictures like the game's: 500x300 JPEG at quality 30 of a noisy scene.
  Image img(500, 300);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 500; ++x) {
      uint8_t* p = img.at(x, y);
      // Each channel keeps the low byte of a formula on the position, so the picture is the same
      // in each run. At x = 100, y = 50 the values are 350, 158 and 312, stored as 94, 158 and 56.
      p[0] = uint8_t(x * 3 + y), p[1] = uint8_t(y * 5 ^ x), p[2] = uint8_t((x * y) >> 4);
    }
  const auto jpeg = encode_jpeg(img, 30);
  const std::string ico = "{\"ico\":\"" + net::base64_encode(jpeg) + "\"}";
  for (int i = 0; i < machines; ++i) {
    const std::string key = "m" + std::to_string(i);
    std::string body = "{\"name\":\"" + key + "\",\"data_creation\":\"" + std::to_string(kLocal2020 + i * 600000000ll) +
                       "\",\"rating\":1,\"creator_name\":\"bench\"}";
    setup.put("/OpenBase126/Names/" + key + ".json?print=silent", body);
    // The picture is stored under the same key as its record in Names.
    setup.put("/OpenBase126/Icos/" + key + ".json?print=silent", ico);
  }
  auto g = start_game(dir.path() / "game", server);
  if (!g) return 1;
  fireb* f = g->scene().find_component<fireb>();
  SceneObject* gui = g->scene().find_with_tag(tag::Interface);
  g->ui().press(ui_path::MenuButton);
  g->frames(1);
  g->ui().press("menu_window/shared");
  std::vector<double> all = run_flow(*g, *f);
  std::vector<double> scroll;
  SceneObject* view = gui->find(ui_path::SharedListScroll);
  // Ten machines to a page: 25 machines give pages 0, 1 and 2. Page 0 is already open, so the
  // right button is pressed only from page 1 on.
  for (int page = 0; page * 10 < machines; ++page) {
    if (page > 0) {
      g->ui().press(ui_path::SharedListRight);
      auto ms = run_flow(*g, *f);
      all.insert(all.end(), ms.begin(), ms.end());
    }
    // A finger drags the rows up and down.
    g->ui().layout();
    const auto* r = view->get<ui::UiRect>();
    const Vec2 c = r->rect().center();
    // The first sweep drags towards positive y and the second back, 8 units a frame, released at
    // 240. With the 30 frames after each release a page adds 2 * (30 + 30) = 120 times.
    for (int sweep = 0; sweep < 2; ++sweep) {
      g->input().touch_begin(0, c);
      for (int k = 0; k < 30; ++k) {
        g->input().touch_move(0, c + Vec2(0, (sweep ? -1.0f : 1.0f) * 8.0f * float(k)));
        scroll.push_back(frame_ms(*g));
      }
      g->input().touch_end(0, c + Vec2(0, (sweep ? -1.0f : 1.0f) * 240.0f));
      for (int k = 0; k < 30; ++k) scroll.push_back(frame_ms(*g));
    }
  }
  // From here the last two figures cover page changes and scrolling together, while the scroll
  // figures leave the page changes out.
  all.insert(all.end(), scroll.begin(), scroll.end());
  const std::string n = std::to_string(machines);
  figure("shared_list_" + n + "_pictures_pages_shown", double(machines / 10), "pages");
  figure("shared_list_" + n + "_pictures_scroll_frame_median_cpu", bench::median(scroll), "ms");
  figure("shared_list_" + n + "_pictures_scroll_frame_max_cpu", *std::max_element(scroll.begin(), scroll.end()), "ms");
  figure("shared_list_" + n + "_pictures_any_frame_max_cpu", *std::max_element(all.begin(), all.end()), "ms");
  figure("shared_list_" + n + "_pictures_frames_over_16ms", double(std::count_if(all.begin(), all.end(), [](double v) { return v > 16; })), "frames");
  return 0;
}

}  // namespace

// Options are read in pairs, so a last flag without a value is ignored. A value that is not a
// number makes std::stoi throw, which ends the program.
int main(int argc, char** argv) {
  int records = 100000, machines = 100;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--records") records = std::stoi(argv[i + 1]);
    if (a == "--machines") machines = std::stoi(argv[i + 1]);
  }
  if (int rc = listing(records)) return rc;
  return scrolling(machines);
}
