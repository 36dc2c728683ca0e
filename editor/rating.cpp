// Votes: one a day by network time, written as the machine's new rating; the already-voted
// message; and the network-time check that opens voting once, when the controller is made.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "editor/fireb.h"
#include "editor/interface_paths.h"
#include "editor/rating_day.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/packed_date.h"
#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

namespace {
constexpr std::string_view kMain = "main";
constexpr std::string_view kAlreadyMess = "already_mess";
constexpr std::string_view kRating = "rating";  // the listing record's member
}  // namespace

void fireb::start_vote_clock() { vote_clock = std::make_unique<NetworkTime>(scene().services()); }

void fireb::read_vote_clock() {
  if (!vote_clock) return;
  const auto t = vote_clock->poll();
  if (!t) return;
  vote_clock.reset();
  Services* sv = scene().services();
  if (!sv) return;
  const VoteOpening v = open_vote(sv->settings(), t->utc, sv->now(), [this](const std::string& l) { log(l); });
  can_rate = v.can_rate;
  if (v.last_time) last_time = pack_utc(*v.last_time);
}

void fireb::RatingPluse(const std::string& name) { vote(name, +1); }
void fireb::RatingMinus(const std::string& name) { vote(name, -1); }

void fireb::vote(const std::string& name, int step) {
  if (state != kMain) return;
  if (vote_clock) {
    // The network time has not come yet: neither allowed nor refused.
    log("a vote before the network time is known is not counted");
    return;
  }
  if (!can_rate) {
    state = std::string(kAlreadyMess);
    show(already_rate_mess);
    return;
  }
  can_rate = false;
  if (Services* sv = scene().services()) record_vote(sv->settings(), sv->now());

  // From the listing this device holds; others' votes since it was fetched are overwritten.
  int64_t rating = 0;
  if (has_listing)
    if (const net::Json* record = apparats_names.find(name))
      if (const net::Json* r = record->find(kRating)) rating = r->as_int(0);
  // A rating at the end of the 32-bit range stays there rather than wrapping round.
  rating = std::clamp<int64_t>(rating + step, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  temp_rate_int = static_cast<int>(rating);

  temp_rate_text = ObjRef();
  if (buttons)
    for (const auto& row : buttons->children())
      if (get_text(row->find(ui_part::EntryName)) == name) temp_rate_text = ObjRef(row->find(ui_part::EntryRating));

  if (rate_child) rate_child->detach();
  rate_child = node("OpenBase126/Names")->child(name + "/rating");
  rate_child->max_answer = kMaxShallow;
  rate_child->on_update = [this](net::DbSnapshot&) {
    set_text(temp_rate_text.get(), std::to_string(temp_rate_int));
    rate_child->detach();
  };
  rate_child->on_update_error = [this](const net::DbFailure& f) {
    log(f.message);
    show(connect_error_window);
    hide(users_mechs_gui);
    hide(loading_splash);
    rate_child->detach();
  };
  rate_child->update(net::Json(temp_rate_int));
}

void fireb::CloseAlreadyMess() {
  if (state != kAlreadyMess) return;
  hide(already_rate_mess);
  state = std::string(kMain);
}

}  // namespace gy
