#pragma once
// The network time query: one SNTP client request over UDP/IPv4 to a time server, with a receive
// time-out, giving the server's transmit time. It runs blocking (query) or on a thread of its
// own (NtpQuery), so that a slow or dead server never holds up a frame.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gy {

struct NtpServer {
  std::string host;    // a name or an IPv4 address; empty: no server set
  uint16_t port = 123;
};
// "host" or "host:port"; nothing (with a reason) for a bad port or an empty host.
std::optional<NtpServer> parse_ntp_server(std::string_view text, std::string* error = nullptr);

struct NtpAnswer {
  bool ok = false;
  uint64_t ms_since_1900 = 0;  // the server's transmit time, in ms since 1900-01-01 00:00 UTC
  std::string error;           // why there is no time, when !ok
  std::chrono::system_clock::time_point time() const;
};

inline constexpr std::chrono::milliseconds kNtpTimeout{1000};
inline constexpr size_t kNtpPacketSize = 48;

// The client's request: leap indicator 0, version 3, mode 3 (client), all else zero.
void ntp_request_packet(uint8_t (&packet)[kNtpPacketSize]);
// The transmit timestamp of an answer (bytes 40..47) in milliseconds since 1900, truncated.
uint64_t ntp_transmit_ms(const uint8_t (&packet)[kNtpPacketSize]);
// Moments and milliseconds since 1900-01-01 00:00 UTC.
std::chrono::system_clock::time_point from_ms_since_1900(uint64_t ms);
uint64_t ms_since_1900(std::chrono::system_clock::time_point t);

// Resolves the host (first IPv4 address), sends one request and waits for the answer.
NtpAnswer query_ntp(const NtpServer& server, std::chrono::milliseconds timeout = kNtpTimeout);

// One query on a thread of its own. The owner polls ready() from its frame; dropping the
// NtpQuery before the answer is safe (the thread finishes alone and its answer is thrown away).
class NtpQuery {
 public:
  explicit NtpQuery(NtpServer server, std::chrono::milliseconds timeout = kNtpTimeout);
  ~NtpQuery();
  NtpQuery(const NtpQuery&) = delete;
  NtpQuery& operator=(const NtpQuery&) = delete;

  bool ready() const;
  // The answer, once ready (the same every call).
  const NtpAnswer& answer() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace gy
