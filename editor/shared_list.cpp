// The shared list: opening it, sorting, pages with their pictures, closing, and downloading a
// machine into the editor. Every answer that comes from the list is treated as untrusted: wrong
// types read as absent, pictures and machine files are checked whole before anything uses them.
#include <algorithm>
#include <any>
#include <charconv>
#include <ctime>
#include <numeric>

#include "editor/cost_meter.h"
#include "editor/fireb.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/scene_names.h"
#include "model/nrbf/machine.h"
#include "model/nrbf/machine_file.h"
#include "platform/core/scene.h"
#include "platform/image/image.h"
#include "platform/net/base64.h"
#include "platform/services/services.h"
#include "platform/ui/sprites.h"

namespace gy {

namespace {

constexpr int kPageSize = 10;
// Members of the shared database's records.
constexpr std::string_view kRating = "rating";
constexpr std::string_view kCreated = "data_creation";
constexpr std::string_view kCreator = "creator_name";
constexpr std::string_view kPicture = "ico";
constexpr std::string_view kMachine = "data";
// The fallback date 1900-01-01 00:00:00, kind unspecified, as a packed date value.
constexpr int64_t kFallbackDate = 599266080000000000;
constexpr int64_t kTickMask = (int64_t(1) << 62) - 1;
constexpr int64_t kUnixEpochTicks = 621355968000000000;  // 1970-01-01 in ticks since 0001-01-01
// The splash's caption, and its caption while a downloaded machine is test-driven.
constexpr const char* kLoadingCaption = "Loading…";
constexpr const char* kCheckingCaption = "Checking the machine…";
// A list picture larger than this is refused before it is decoded [Limit: pixels].
constexpr long long kMaxListPicturePixels = 4096ll * 4096;

// The text of a member as the listing has it: a string as it is, an integer in decimal.
std::string text_of(const net::Json* v) {
  if (!v) return {};
  if (v->is_string()) return v->as_string();
  if (v->is_int()) return std::to_string(v->as_int());
  return {};
}

// The publication date of a record as a packed date value: only a 20-character text is a date.
int64_t publication_date(const net::Json& record) {
  const std::string t = text_of(record.find(kCreated));
  if (t.size() != 20) return kFallbackDate;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return kFallbackDate;
  return v;
}

// The instant of a packed date value, in ticks: for the kind local the tick count is the UTC
// instant already; the other kinds are clock readings taken as they are.
int64_t instant_ticks(int64_t packed) { return packed & kTickMask; }

// "the device's general short-date and long-time text" of a packed date value.
std::string date_text(int64_t packed) {
  const uint64_t kind = static_cast<uint64_t>(packed) >> 62;
  const int64_t ticks = packed & kTickMask;
  const std::time_t secs = static_cast<std::time_t>((ticks - kUnixEpochTicks) / 10000000);
  std::tm tm{};
  if (kind == 2) {
    localtime_r(&secs, &tm);  // a UTC instant shown in the device's own time
  } else {
    gmtime_r(&secs, &tm);  // a clock reading shown as it was read
  }
  char buf[64];
  const size_t n = std::strftime(buf, sizeof buf, "%x %X", &tm);
  return std::string(buf, n);
}

// The member "rating" read as a 32-bit integer (clamped; anything but a number is 0).
int32_t rating_of(const net::Json& record) {
  const net::Json* r = record.find(kRating);
  if (!r || !r->is_number()) return 0;
  const int64_t v = r->as_int();
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}


// Reorders `names` (and the members' places beside them) by a key, greater first; equal keys keep
// their order (what repeated neighbour swaps give, in n log n).
template <class Key>
void sort_names(std::vector<std::string>& names, std::vector<uint32_t>& index, const std::vector<Key>& keys) {
  std::vector<uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (uint32_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
  if (index.size() == order.size()) {
    std::vector<uint32_t> places;
    places.reserve(order.size());
    for (uint32_t i : order) places.push_back(index[i]);
    index = std::move(places);
  }
}

}  // namespace

// ---- opening ----

void fireb::GetMechs() { start_routine(open_list()); }

Routine fireb::open_list() {
  show(loading_splash);
  co_await wait(splash_wait);
  if (names_data_base) names_data_base->fetch();
}

fireb::ListingOrder fireb::listing_by_date(const net::Json& listing) {
  const auto& members = listing.as_object().members();
  ListingOrder out;
  std::vector<int64_t> dates;
  out.names.reserve(members.size());
  out.index.reserve(members.size());
  dates.reserve(members.size());
  for (uint32_t i = 0; i < members.size(); ++i) {
    out.names.push_back(members[i].key);
    out.index.push_back(i);
    dates.push_back(instant_ticks(publication_date(members[i].value)));
  }
  sort_names(out.names, out.index, dates);
  return out;
}

net::Json* fireb::record_at(size_t i) {
  net::JsonObject* all = apparats_names.object_ptr();
  if (!all || i >= names.size()) return nullptr;
  if (name_index.size() == names.size() && name_index[i] < all->size()) return &all->value_at(name_index[i]);
  return all->find(names[i]);
}

void fireb::on_listing(net::DbSnapshot& s) {
  // "null" (nothing published) or anything else that is no object cannot be listed.
  if (!s.value.is_object()) {
    on_listing_failed({"the listing is not an object: " + s.raw.substr(0, 60), 200});
    return;
  }
  apparats_names = std::move(s.value);
  has_listing = true;
  const auto& members = apparats_names.as_object().members();
  max_page_index = static_cast<int>(members.size());
  names.clear();
  name_index.clear();
  // The date sort of the answer's order was made on the worker thread (the same order the sort
  // below gives): a large listing costs this frame nothing but the hand-over.
  auto* by_date = std::any_cast<ListingOrder>(&s.prepared);
  if (state == "main" && by_date && by_date->names.size() == members.size()) {
    names = std::move(by_date->names);
    name_index = std::move(by_date->index);
    page_index = 0;
    start_routine(show_page());
    return;
  }
  names.reserve(members.size());
  for (uint32_t i = 0; i < members.size(); ++i) {
    names.push_back(members[i].key);
    name_index.push_back(i);
  }
  SortMechsByDate();
}

void fireb::on_listing_failed(const net::DbFailure& f) {
  log(f.message);
  connection_error();
}

// ---- sorting ----

void fireb::sort_by_date() {
  std::vector<int64_t> keys(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const net::Json* r = record_at(i);
    keys[i] = instant_ticks(r ? publication_date(*r) : kFallbackDate);
  }
  sort_names(names, name_index, keys);
}

void fireb::sort_by_rating() {
  std::vector<int32_t> keys(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    net::Json* r = record_at(i);
    // A record without a rating counts 0, in memory only.
    if (r && r->is_object() && !r->find(kRating)) r->set(std::string(kRating), 0);
    keys[i] = r ? rating_of(*r) : 0;
  }
  sort_names(names, name_index, keys);
}

void fireb::SortMechsByDate() {
  if (state != "main" || !has_listing) return;
  sort_by_date();
  page_index = 0;
  start_routine(show_page());
}

void fireb::SortMechsByRating() {
  if (state != "main" || !has_listing) return;
  sort_by_rating();
  page_index = 0;
  start_routine(show_page());
}

// ---- pages ----

void fireb::LeftPage() {
  if (state != "main") return;
  page_index -= kPageSize;
  start_routine(show_page());
}

void fireb::RightPage() {
  if (state != "main") return;
  page_index += kPageSize;
  start_routine(show_page());
}

Routine fireb::show_page() {
  show(loading_splash);
  co_await wait(splash_wait);
  ico_index = 0;
  fetch_icon();
}

void fireb::fetch_icon() {
  const int at = page_index + ico_index;
  // Past either end of the listing (a page of an empty list): nothing to fetch.
  if (at < 0 || at >= max_page_index || static_cast<size_t>(at) >= names.size()) {
    ico_index = 0;
    paint();
    return;
  }
  ico_child = icos_base ? icos_base->child(names[static_cast<size_t>(at)]) : nullptr;
  if (!ico_child) return;
  ico_child->max_answer = kMaxPicture;
  ico_child->on_fetch = [this](net::DbSnapshot& s) {
    std::shared_ptr<const ui::Picture> picture;  // none: the error picture
    if (s.exists()) {
      const net::Json* ico = s.value.find(kPicture);
      if (!ico) {
        // A picture node without its picture ends the page like a failed request.
        ico_child->on_fetch_error({"the picture has no \"ico\"", 200});
        return;
      }
      if (auto bytes = net::base64_decode(ico->as_string(), kMaxPicture)) {
        // The size is checked from the header first: a small file may claim a huge picture.
        const ImageResult img = decode_jpeg(*bytes, kMaxListPicturePixels);
        if (img.ok()) {
          picture = ui::picture_from_rgb(img.image.w, img.image.h, img.image.rgb.data(), img.image.rgb.size());
        } else {
          log("a picture of the shared list cannot be shown: " + img.error);
        }
      }
    }
    icos_t[static_cast<size_t>(ico_index)] = std::move(picture);
    ++ico_index;
    ico_child->detach();
    if (ico_index > kPageSize - 1 || page_index + ico_index >= max_page_index) {
      ico_index = 0;
      paint();
    } else {
      fetch_icon();
    }
  };
  ico_child->on_fetch_error = [this](const net::DbFailure& f) {
    log("get icons error " + f.message);
    connection_error();
    if (ico_child) ico_child->detach();
    ico_index = 0;
  };
  ico_child->fetch();
}

void fireb::clear_rows() {
  if (!buttons) return;
  std::vector<SceneObject*> rows;
  for (const auto& c : buttons->children()) rows.push_back(c.get());
  for (SceneObject* r : rows) scene().remove(r);
}

void fireb::paint() {
  show(left_button);
  show(right_button);
  clear_rows();
  if (page_index == 0) hide(left_button);
  if (page_index + kPageSize >= max_page_index) hide(right_button);
  for (int i = page_index; i < page_index + kPageSize && i < max_page_index; ++i) {
    if (i < 0 || static_cast<size_t>(i) >= names.size() || !user_button || !buttons) {
      ++ico_index;
      continue;
    }
    const std::string& name = names[static_cast<size_t>(i)];
    SceneObject* row = scene().spawn(*user_button, buttons.get());
    row->set_local_scale(Vec3(1));
    const net::Json* rec = record_at(static_cast<size_t>(i));
    const net::Json empty;
    const net::Json& r = rec ? *rec : empty;
    set_text(row->find(ui_part::EntryName), name);
    set_text(row->find(ui_part::EntryRating), r.find(kRating) ? std::to_string(rating_of(r)) : "0");
    set_text(row->find(ui_part::EntryDate), date_text(publication_date(r)));
    const net::Json* creator = r.find(kCreator);
    set_text(row->find(ui_part::EntryCreator), creator ? created_text + ": " + text_of(creator) : "error");
    SceneObject* image = row->find(ui_part::Image);
    if (auto& pic = icos_t[static_cast<size_t>(std::clamp(ico_index, 0, kPageSize - 1))]) {
      set_picture(image, pic, true);
    } else {
      set_sprite(image, tr_err);
    }
    ++ico_index;
  }
  ico_index = 0;
  if (SceneObject* page = find_below(scene().find_with_tag(tag::Interface), ui_path::SharedListPage).get()) {
    const int last = std::min(page_index + kPageSize, max_page_index);
    set_text(page, max_page_index > 0 ? std::to_string(page_index + 1) + "-" + std::to_string(last) + " / " +
                                            std::to_string(max_page_index)
                                      : std::string());
  }
  show(users_mechs_gui);
  hide(loading_splash);
  start_routine(scroll_to_top());
}

Routine fireb::scroll_to_top() {
  co_await wait(0.1f);
  set_vertical_scroll(scroll.get(), 1.0f);
}

// ---- closing ----

void fireb::ClearData() {
  page_index = 0;
  clear_rows();
  hide(connect_error_window);
  hide(users_mechs_gui);
  apparats_names = net::Json();
  name_index.clear();
  has_listing = false;
}

// ---- downloading ----

void fireb::LoadApparat(const std::string& name) {
  if (state != "main") return;
  temp_apparat_name = name;
  start_routine(download(name));
}

Routine fireb::download(std::string name) {
  show(loading_splash);
  co_await wait(splash_wait);
  mech = data_base ? data_base->child(name) : nullptr;
  if (!mech) co_return;
  mech->max_answer = kMaxMachine;
  mech->on_fetch = [this](net::DbSnapshot& s) {
    apparat_data = std::move(s.value);
    hide(users_mechs_gui);
    clear_rows();
    // The machine must be whole and readable before it may reach the editor: a missing node,
    // text that is not Base64, or bytes that are no machine file end like a failed download.
    std::string why;
    std::optional<std::vector<uint8_t>> bytes;
    const net::Json* d = apparat_data.find(kMachine);
    if (!d || !d->is_string()) {
      log("data error");
      why = "the machine has no data";
    } else if (!(bytes = net::base64_decode(d->as_string(), nrbf::max_file_size))) {
      why = "the machine's data is not Base64 or too large";
    } else if (auto m = nrbf::read_machine(std::span<const uint8_t>(*bytes)); !m) {
      why = "the machine file is damaged: " + m.message();
    }
    if (!why.empty()) {
      mech->on_fetch_error({why, 200});
      return;
    }
    screen_download(std::move(*bytes));
  };
  mech->on_fetch_error = [this](const net::DbFailure& f) {
    log(f.message);
    show(load_mech_error);
    refuse_download();
  };
  mech->fetch();
}

void fireb::refuse_download() {
  hide(loading_splash);
  // A refused machine leaves the list closed already: the editor takes over under the notice.
  if (cam && !(users_mechs_gui && users_mechs_gui->active_self())) cam->send(msg::CloseSharedList);
}

// ---- the test drive ----

void fireb::screen_download(std::vector<uint8_t> bytes) {
  // A machine from the list is anyone's: it is played first in a child of the game, out of this
  // frame loop, and reaches the editor only when it behaves. The splash says so meanwhile.
  Services* sv = scene().services();
  screened_machine = std::move(bytes);
  // The red line is the meter's, with the meter's estimate of a tick, as the scene tunes them.
  if (const cost_meter* meter = cam ? cam->get<cost_meter>() : nullptr) {
    screen_limits.base_ms = meter->base_ms;
    screen_limits.per_collider_ms = meter->per_collider_ms;
    screen_limits.per_body_ms = meter->per_body_ms;
    screen_limits.per_joint_ms = meter->per_joint_ms;
    screen_limits.red_ms = meter->red_ms;
  }
  screening = std::make_unique<ScreeningRun>(sv ? sv->game_executable : std::filesystem::path(),
                                             screened_machine, screen_limits);
  set_text(loading_text.get(), kCheckingCaption);
  show(loading_splash);
  read_screening();
}

void fireb::read_screening() {
  const std::optional<ScreenVerdict> v = screening->poll();
  if (!v) return;
  screening.reset();
  set_text(loading_text.get(), kLoadingCaption);
  if (v->ok) {
    load_download();
    return;
  }
  log("the machine \"" + temp_apparat_name + "\" was refused after its test drive: " + v->reason);
  screened_machine.clear();
  set_text(screen_refused_text.get(), std::string(screen_refusal_text(v->why)));
  show(screen_refused);
  refuse_download();
}

void fireb::load_download() {
  Services* sv = scene().services();
  std::string why = "no services to keep the machine";
  if (sv) {
    why.clear();
    const auto file = sv->data().saves() / (std::string(machine_name::FromSharedList) + ".rgm");
    if (auto st = nrbf::write_file_atomic(file, screened_machine); !st) why = "cannot write " + file.string() + ": " + st.message();
  }
  screened_machine.clear();
  if (!why.empty()) {
    log(why);
    show(load_mech_error);
    refuse_download();
    return;
  }
  hide(loading_splash);
  if (cam) cam->send(msg::Load, std::string(machine_name::FromSharedList));
}

void fireb::CloseScreenRefused() { hide(screen_refused); }

}  // namespace gy
