#include "editor/ntp_time.h"

#include "platform/core/scene.h"
#include "platform/services/services.h"

namespace gy {

NetworkTime::NetworkTime(Services* services) : services_(services) {
  const std::string setting = services ? services->network.ntp_host : std::string();
  if (setting.empty()) {
    setting_error_ = "no time server is set";
  } else if (auto server = parse_ntp_server(setting, &setting_error_)) {
    query_ = std::make_unique<NtpQuery>(std::move(*server));
  }
}

std::optional<NetworkTimeResult> NetworkTime::poll() {
  if (done_ || (query_ && !query_->ready())) return std::nullopt;
  done_ = true;
  NetworkTimeResult r;
  if (query_ && query_->answer().ok) {
    r.from_server = true;
    r.ms_since_1900 = query_->answer().ms_since_1900;
    r.utc = query_->answer().time();
    return r;
  }
  r.asked = query_ != nullptr;
  r.error = query_ ? query_->answer().error : setting_error_;
  r.utc = services_ ? services_->now() : std::chrono::system_clock::now();
  // A bad setting is as much a failure as a dead server; only no setting at all is silent.
  const bool configured = services_ && !services_->network.ntp_host.empty();
  if (configured) log_failure(*services_, r.error);
  return r;
}

void NetworkTime::log_failure(Services& services, const std::string& error) {
  services.log(std::string(kNtpFailedLine));
  services.log(error);
}

void time::on_create() { query_ = std::make_unique<NetworkTime>(scene().services()); }

void time::update(float) {
  if (!query_ || query_->done()) return;
  const auto r = query_->poll();
  if (!r) return;
  Services* s = scene().services();
  if (!s) return;
  if (r->from_server) {
    s->log(std::to_string(r->ms_since_1900));
  } else {
    // The diagnostic says why even when no server is set (a failed query has said it already).
    if (s->network.ntp_host.empty()) NetworkTime::log_failure(*s, r->error);
    // The device's local time as seconds since 1900-01-01 00:00.
    const auto local = r->utc + std::chrono::seconds(Services::utc_offset_seconds(r->utc));
    s->log(std::to_string(ms_since_1900(local) / 1000));
  }
  query_.reset();
}

}  // namespace gy
