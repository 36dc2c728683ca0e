#pragma once
// The online controller (one, on the object tagged "firebase"): handles on the shared database's
// nodes, the shared list with its pages and pictures, downloading a machine into the editor,
// publishing and votes. Requests run off the main thread; their handlers run in a later frame,
// from this component's frame tick, so a flow that chains requests never has two in flight.
//
// The browsing flows are in editor/shared_list.cpp; the rest of the file pair is the skeleton.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/net/database.h"
#include "platform/net/json.h"
#include "editor/ntp_time.h"
#include "editor/screening.h"

namespace gy {

namespace ui {
struct Picture;
}

struct fireb : ComponentOf<fireb> {
  GY_COMPONENT_NAME("fireb")

  // ---- configured in the scene ----
  ObjRef user_button;  // template of one list row
  std::string tr_err = "icon:broken";  // sprite shown for a picture that cannot be fetched or decoded

  // ---- working state ----
  std::string state = "main";  // "main", or "already_mess" while the already-voted message is shown

  std::shared_ptr<net::Database> database;  // the connection; made before the first frame tick
  std::shared_ptr<net::DbNode> firebase, user_mechs_base, names_data_base, bans_data_base, icos_base, data_base;
  std::shared_ptr<net::DbNode> rate_child, ico_child, mech;

  bool has_listing = false;           // apparats_names is there (between a listing and closing)
  net::Json apparats_names;           // the parsed "Names" object of the last listing
  std::vector<std::string> names;     // the listing's keys in display order
  std::vector<uint32_t> name_index;   // for each of names, its member's place in apparats_names
  int page_index = 0;                 // index in names of the page's first entry (0, 10, 20, ...)
  int max_page_index = 10;            // number of entries of the listing
  std::array<std::shared_ptr<const ui::Picture>, 10> icos_t;  // the page's pictures by position
  int ico_index = 0;                  // position of the picture being fetched or painted

  std::string temp_apparat_name;      // the machine being downloaded
  net::Json apparat_data;             // its parsed "Datas" child
  // Its test drive in a child process while it runs, and its file, written into the saves and
  // loaded only once the test drive passed.
  std::unique_ptr<ScreeningRun> screening;
  std::vector<uint8_t> screened_machine;
  ScreenLimits screen_limits;

  // Publishing and votes.
  std::string temp_name, sender_name;
  std::string bytes_data, icos;       // Base64 of the machine file and of its picture
  std::vector<uint8_t> data, ico;     // the two files as read
  bool can_rate = false;
  int64_t last_time = 0;              // the decoded "LastTime" (packed date value)
  int temp_rate_int = 0;
  ObjRef temp_rate_text;
  std::string created_text;           // the caption before a creator's name

  ObjRef loc, cam;
  ObjRef users_mechs_gui, left_button, right_button, scroll, buttons;
  ObjRef screen_refused, screen_refused_text, loading_text;
  ObjRef connect_error_window, loading_splash, already_rate_mess, sended, input_name, load_mech_error, ban_mess_window;

  static void handlers(Handlers<fireb>& h);
  void fields(FieldVisitor& f) override;
  void on_create() override;
  void start() override;
  void update(float dt) override;
  void on_destroy() override;

  // ---- the shared list (editor/shared_list.cpp) ----
  void GetMechs();
  void LeftPage();
  void RightPage();
  void SortMechsByRating();
  void SortMechsByDate();
  void ClearData();
  void LoadApparat(const std::string& name);

  Routine open_list();
  Routine show_page();
  Routine download(std::string name);
  void screen_download(std::vector<uint8_t> bytes);
  void read_screening();
  void load_download();
  // A downloaded machine that does not reach the editor: the list closed, the editor back.
  void refuse_download();
  void CloseScreenRefused();
  void on_listing(net::DbSnapshot& s);
  void on_listing_failed(const net::DbFailure& f);
  void fetch_icon();
  void paint();
  void clear_rows();
  Routine scroll_to_top();
  void sort_by_date();
  // The listing's keys sorted by date, from the answer's order, with their members' places (pure:
  // runs on the worker thread).
  struct ListingOrder {
    std::vector<std::string> names;
    std::vector<uint32_t> index;
  };
  static ListingOrder listing_by_date(const net::Json& listing);
  // The record of the entry at a place in names (null when there is none).
  net::Json* record_at(size_t i);
  void sort_by_rating();

  void CloseConnectError();
  Routine take_created_text();

  // ---- publishing and bans (editor/publish.cpp) ----
  void CheckBanList(const std::string& device_id);
  void FocusInput();
  void SetSenderName();
  void SetMech(const std::string& name);
  void CloseSended();
  void CloseBanMess();
  Routine check_name();
  bool rename_local(std::string& why);
  void publish_pieces();
  void write_piece(const std::string& path, net::Json value, std::function<void()> next);
  void roll_back(const net::DbFailure& f);
  std::shared_ptr<net::DbNode> publish_node;  // the handle of the ban check or publishing step in flight

  // ---- votes and the network time (editor/rating.cpp) ----
  void RatingPluse(const std::string& name);
  void RatingMinus(const std::string& name);
  void CloseAlreadyMess();
  void vote(const std::string& name, int step);
  void start_vote_clock();
  void read_vote_clock();
  std::unique_ptr<NetworkTime> vote_clock;  // the creation's time query while it runs

  // ---- shared helpers ----
  // The handle of a node by its path below the root ("OpenBase126/Icos/<name>"): a fresh handle.
  std::shared_ptr<net::DbNode> node(const std::string& path_below_root) const;
  // The game's log.
  void log(const std::string& line) const;
  // The connection error window, the splash hidden.
  void connection_error();
  // Largest answers taken, by kind [Limit: bytes].
  static constexpr size_t kMaxListing = 256u << 20;
  static constexpr size_t kMaxPicture = 4u << 20;
  static constexpr size_t kMaxMachine = 16u << 20;
  static constexpr size_t kMaxShallow = 1u << 20;

  // Timings of the flows [Units: s].
  float splash_wait = 2.0f;  // the splash is on screen this long before a flow's first request
};

}  // namespace gy
