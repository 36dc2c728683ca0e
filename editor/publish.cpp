// Publishing and bans: the ban check, the creator name, a name that is free in the shared
// database, and the machine's three pieces written one after the other, all removed again when
// one of them fails.
#include <filesystem>
#include <random>
#include <system_error>

#include "editor/fireb.h"
#include "editor/interface_paths.h"
#include "editor/messages.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/packed_date.h"
#include "model/catalogue/settings_keys.h"
#include "platform/core/scene.h"
#include "platform/net/base64.h"
#include "platform/services/services.h"
#include "platform/storage/files.h"

namespace gy {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNames = "OpenBase126/Names/";
constexpr std::string_view kIcos = "OpenBase126/Icos/";
constexpr std::string_view kDatas = "OpenBase126/Datas/";
constexpr std::string_view kBans = "OpenBase126/Bans/";
constexpr std::string_view kGeneratedCreator = "constructor";

// 0 to 999 999, as the game appends to a taken name and to a generated creator name.
int random_number() {
  static std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 999'999)(engine);
}

}  // namespace

// ---- the ban check ----

void fireb::CheckBanList(const std::string& device_id) {
  show(loading_splash);
  auto n = node(std::string(kBans) + device_id);
  if (!n) return connection_error();
  publish_node = n;
  n->max_answer = kMaxShallow;
  n->on_fetch = [this](net::DbSnapshot& s) {
    hide(loading_splash);
    const bool allowed = !s.exists();
    if (!allowed) show(ban_mess_window);
    if (cam) cam->send(msg::PublishAllowed, allowed);
  };
  n->on_fetch_error = [this](const net::DbFailure& f) {
    log(f.message);
    connection_error();
  };
  n->fetch("shallow=true");
}

// The published message and the ban notice are closed by their own buttons, which only hide them.
void fireb::CloseSended() { hide(sended); }
void fireb::CloseBanMess() { hide(ban_mess_window); }

// ---- the creator name ----

void fireb::FocusInput() {
  Services* sv = scene().services();
  if (sv && keys::has(sv->settings(), keys::CreatorName))
    set_input_text(input_name.get(), keys::get_text(sv->settings(), keys::CreatorName));
}

void fireb::SetSenderName() {
  sender_name = input_text(input_name.get());
  if (Services* sv = scene().services()) keys::set_text(sv->settings(), keys::CreatorName, sender_name);
  // An empty name publishes under a made-up one, which is not kept for the next time.
  if (sender_name.empty()) sender_name = std::string(kGeneratedCreator) + std::to_string(random_number());
}

// ---- a free name ----

void fireb::SetMech(const std::string& name) {
  temp_name = name;
  start_routine(check_name());
}

Routine fireb::check_name() {
  show(loading_splash);
  co_await wait(splash_wait);
  auto n = node(std::string(kNames) + temp_name);
  if (!n) {
    connection_error();
    co_return;
  }
  publish_node = n;
  n->max_answer = kMaxShallow;
  n->on_fetch = [this](net::DbSnapshot& s) {
    if (!s.exists()) return publish_pieces();
    // Taken: the local files move to the name with a number appended, and that name is tried.
    std::string why;
    if (!rename_local(why)) {
      log(why);
      return connection_error();
    }
    start_routine(check_name());
  };
  n->on_fetch_error = [this](const net::DbFailure& f) {
    log(f.message);
    connection_error();
  };
  n->fetch("shallow=true");
}

bool fireb::rename_local(std::string& why) {
  Services* sv = scene().services();
  if (!sv) {
    why = "no data folder";
    return false;
  }
  const fs::path dir = sv->data().saves();
  auto file = [&](const std::string& n, const char* ext) { return dir / (n + ext); };
  // A number whose files are not there yet: renaming over a machine of the player's would lose it.
  std::string to;
  for (int tries = 0; tries < 100 && to.empty(); ++tries) {
    std::string candidate = temp_name + std::to_string(random_number());
    std::error_code e1, e2;
    if (!fs::exists(file(candidate, ".jpg"), e1) && !fs::exists(file(candidate, ".rgm"), e2)) to = candidate;
  }
  if (to.empty()) {
    why = "no free name for " + temp_name;
    return false;
  }
  std::error_code ec;
  fs::rename(file(temp_name, ".jpg"), file(to, ".jpg"), ec);
  if (ec) {
    why = "cannot rename " + file(temp_name, ".jpg").string() + ": " + ec.message();
    return false;
  }
  fs::rename(file(temp_name, ".rgm"), file(to, ".rgm"), ec);
  if (ec) {
    why = "cannot rename " + file(temp_name, ".rgm").string() + ": " + ec.message();
    std::error_code back;
    fs::rename(file(to, ".jpg"), file(temp_name, ".jpg"), back);  // the pair stays together
    return false;
  }
  temp_name = to;
  return true;
}

// ---- the three pieces ----

void fireb::publish_pieces() {
  Services* sv = scene().services();
  const fs::path dir = sv ? sv->data().saves() : fs::path();
  auto machine = sv ? read_file(dir / (temp_name + ".rgm")) : std::nullopt;
  auto picture = sv ? read_file(dir / (temp_name + ".jpg")) : std::nullopt;
  if (!machine || !picture) {
    log("cannot read the machine " + temp_name + " to publish it");
    return connection_error();
  }
  data = std::move(*machine);
  ico = std::move(*picture);
  bytes_data = net::base64_encode(data);
  icos = net::base64_encode(ico);

  net::Json record = net::Json::object();
  record.set("name", temp_name);
  record.set("data_creation", packed_text(pack_local(sv->now())));
  record.set("rating", 1);
  record.set("creator_name", sender_name);
  write_piece(std::string(kNames) + temp_name, std::move(record), [this] {
    hide(loading_splash);
    net::Json picture_piece = net::Json::object();
    picture_piece.set("ico", std::move(icos));
    write_piece(std::string(kIcos) + temp_name, std::move(picture_piece), [this] {
      net::Json machine_piece = net::Json::object();
      machine_piece.set("data", std::move(bytes_data));
      write_piece(std::string(kDatas) + temp_name, std::move(machine_piece), [this] {
        log("ok");
        hide(loading_splash);
        show(sended);
      });
    });
  });
}

void fireb::write_piece(const std::string& path, net::Json value, std::function<void()> next) {
  auto n = node(path);
  if (!n) return connection_error();
  publish_node = n;
  n->max_answer = kMaxShallow;
  n->on_update = [next = std::move(next)](net::DbSnapshot&) { next(); };
  n->on_update_error = [this](const net::DbFailure& f) { roll_back(f); };
  n->update(std::move(value));
}

void fireb::roll_back(const net::DbFailure& f) {
  log(f.message);
  hide(loading_splash);
  // One after the other, in this order; their answers change nothing.
  for (std::string_view piece : {kNames, kIcos, kDatas})
    if (auto n = node(std::string(piece) + temp_name)) n->remove();
  show(connect_error_window);
}

}  // namespace gy
