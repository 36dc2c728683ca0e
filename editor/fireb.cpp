#include "editor/fireb.h"

#include <cstdlib>
#include <utility>

#include "editor/constructor.h"
#include "editor/editor_state.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "model/lang/localise.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

namespace {
constexpr int kCreatedByEntry = 61;  // "Created by" in the language table; the row adds ": " and the name
constexpr std::string_view kRoot = "OpenBase126";
}  // namespace

void fireb::handlers(Handlers<fireb>& h) {
  namespace m = msg::shared_list;
  h.on(m::Open, &fireb::GetMechs);
  h.on(m::PreviousPage, &fireb::LeftPage);
  h.on(m::NextPage, &fireb::RightPage);
  h.on(m::SortByRating, &fireb::SortMechsByRating);
  h.on(m::SortByDate, &fireb::SortMechsByDate);
  h.on(m::Close, &fireb::ClearData);
  h.on(m::Download, &fireb::LoadApparat);
  h.on(m::CloseConnectionError, &fireb::CloseConnectError);
  h.on(m::CheckBan, &fireb::CheckBanList);
  h.on(m::FocusCreatorName, &fireb::FocusInput);
  h.on(m::TakeCreatorName, &fireb::SetSenderName);
  h.on(m::Publish, &fireb::SetMech);
  h.on(m::ClosePublished, &fireb::CloseSended);
  h.on(m::CloseBanNotice, &fireb::CloseBanMess);
  h.on(m::CloseRefusal, &fireb::CloseScreenRefused);
  h.on(m::VoteUp, &fireb::RatingPluse);
  h.on(m::VoteDown, &fireb::RatingMinus);
  h.on(m::CloseAlreadyVoted, &fireb::CloseAlreadyMess);
}

void fireb::fields(FieldVisitor& f) {
  f("user_button", user_button);
  f("tr_err", tr_err);
}

void fireb::on_create() {
  Scene& s = scene();
  SceneObject* gui = s.find_with_tag(tag::Interface);
  users_mechs_gui = find_below(gui, ui_path::SharedList);
  left_button = find_below(gui, ui_path::SharedListLeft);
  right_button = find_below(gui, ui_path::SharedListRight);
  scroll = find_below(gui, ui_path::SharedListScroll);
  buttons = find_below(gui, ui_path::SharedListRows);
  connect_error_window = find_below(gui, ui_path::ConnectError);
  loading_splash = find_below(gui, ui_path::LoadingSplash);
  already_rate_mess = find_below(gui, ui_path::AlreadyVoted);
  sended = find_below(gui, ui_path::Published);
  input_name = find_below(gui, ui_path::CreatorNameField);
  load_mech_error = find_below(gui, ui_path::LoadError);
  ban_mess_window = find_below(gui, ui_path::BanNotice);
  screen_refused = find_below(gui, ui_path::ScreenRefused);
  screen_refused_text = find_below(gui, ui_path::ScreenRefusedText);
  loading_text = find_below(gui, ui_path::LoadingSplashText);
  loc = ObjRef(s.find_with_tag(tag::Localisation));
  cam = ObjRef(s.find_with_tag(tag::MainCamera));
  start_routine(take_created_text());
  start_vote_clock();
}

Routine fireb::take_created_text() {
  // The string tables pick their language on creation; half a second later they surely have.
  co_await wait(0.5f);
  // Without a localisation object, created_text keeps the value it had.
  if (auto* l = loc ? loc->get<localise>() : nullptr) created_text = l->text(kCreatedByEntry);
}

// Without services the database is opened with default settings. Each node is derived from the one
// above it, so the order runs from the database root through kRoot to its children.
void fireb::start() {
  Services* sv = scene().services();
  net::DbSettings settings;
  if (sv) {
    settings.host = sv->network.db_host;
    settings.ca_file = sv->network.db_ca;
  }
  database = net::Database::open(settings);
  firebase = database->root();
  user_mechs_base = firebase->child(std::string(kRoot));
  names_data_base = user_mechs_base->child("Names");
  bans_data_base = user_mechs_base->child("Bans");
  icos_base = user_mechs_base->child("Icos");
  data_base = user_mechs_base->child("Datas");
  // Limits how large an answer the listing request accepts.
  names_data_base->max_answer = kMaxListing;
  names_data_base->on_fetch = [this](net::DbSnapshot& snap) { on_listing(snap); };
  names_data_base->on_fetch_error = [this](const net::DbFailure& f) { on_listing_failed(f); };
  // Captures nothing and works on the snapshot alone, unlike the two handlers above. A value that
  // is not an object, such as an empty answer, leaves prepared unset.
  names_data_base->prepare = [](net::DbSnapshot& s) {
    if (s.value.is_object()) s.prepared = listing_by_date(s.value);
  };
}

void fireb::update(float) {
  if (database) database->poll();
  if (screening) read_screening();
  read_vote_clock();
}

void fireb::on_destroy() {
  // Handlers capture this component: none may run once it is gone, and a request in flight is cut.
  if (names_data_base) names_data_base->detach();
  for (auto* h : {&ico_child, &mech, &rate_child, &publish_node})
    if (*h) (*h)->detach();
  database.reset();
  screening.reset();  // a test drive still running is ended with its child
}

// The path is counted from the database root, not from kRoot: the names are reached with
// "OpenBase126/Names", not "Names". Returns null before start has run.
std::shared_ptr<net::DbNode> fireb::node(const std::string& path_below_root) const {
  return firebase ? firebase->child(path_below_root) : nullptr;
}

// The line is dropped when the scene has no services.
void fireb::log(const std::string& line) const {
  if (Services* sv = scene().services()) sv->log(line);
}

// Takes the loading splash down as well, so a failed request does not leave it on screen.
void fireb::connection_error() {
  show(connect_error_window);
  hide(loading_splash);
}

void fireb::CloseConnectError() {
  hide(connect_error_window);
  // In the list's state with nothing of the list on screen (its opening failed, or a failure closed
  // it): back to the menu it was opened from. Elsewhere (a failed publish) the window only closes.
  const auto* editor = cam ? cam->get<constructor>() : nullptr;
  // A list still on screen stays open, and so does any other editor state. A missing list object
  // counts as not visible.
  if (editor && editor->state == editor_state::SharedList && !(users_mechs_gui && users_mechs_gui->active_self())) {
    // The order matters: closing the list moves the editor to Building, the one state in which the
    // transition table accepts OpenMenu. Sent the other way round, OpenMenu would arrive in
    // SharedList, where the table does not accept it.
    cam->send(msg::CloseSharedList);
    cam->send(msg::OpenMenu);
  }
}

}  // namespace gy
