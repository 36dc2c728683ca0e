/*
 * Asks a time server for its clock with a single UDP datagram and turns the reply into
 * milliseconds since 1900. query_ntp runs the blocking path in order: resolve, connect, set the
 * time-out, send, receive, check, convert; the first step that fails fills `error` and returns
 * with `ok` still false. NtpQuery runs that same function on a detached thread and hands the
 * answer over through shared state guarded by an atomic flag. Its owner must see ready() return
 * true before reading answer().
 */
#include "platform/net/ntp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>

namespace gy {

namespace {

// 1900-01-01 to 1970-01-01.
constexpr uint64_t kNtpToUnixSeconds = 2'208'988'800ull;

// Reads four bytes, most significant first. Each byte is widened to uint32_t before the shift,
// since a first byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Call this straight after the failing call, before another one overwrites errno.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Closes the socket on every way out.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<NtpServer> parse_ntp_server(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<NtpServer> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  NtpServer s;
  // Splits at the last colon. Without one, `colon` is npos, substr takes the whole text as host
  // and the port keeps its default of 123.
  const size_t colon = text.rfind(':');
  s.host = std::string(text.substr(0, colon));
  if (colon != std::string_view::npos) {
    const std::string_view p = text.substr(colon + 1);
    unsigned v = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
    // The number must use up the whole rest of the text: "host:", "host:12x" and "host:-1" all
    // fail, and so does a value too large for `unsigned`.
    if (p.empty() || ec != std::errc() || end != p.data() + p.size() || v == 0 || v > 65535)
      return fail("the time server's port must be a number from 1 to 65535: " + std::string(text));
    s.port = static_cast<uint16_t>(v);
  }
  // Catches both an empty text and one such as ":123", whose port is good.
  if (s.host.empty()) return fail("no time server host in \"" + std::string(text) + "\"");
  return s;
}

void ntp_request_packet(uint8_t (&packet)[kNtpPacketSize]) {
  std::memset(packet, 0, sizeof packet);
  // In bits 00 011 011: leap indicator, version and mode.
  packet[0] = 0x1B;
}

uint64_t ntp_transmit_ms(const uint8_t (&packet)[kNtpPacketSize]) {
  uint64_t seconds = be32(packet + 40);
  const uint64_t fraction = be32(packet + 44);
  // Timestamps wrap every 2^32 s: one with the top bit clear is past 2036-02-07 (era 1). This
  // keeps every date from 1968 to 2104 right.
  if ((seconds & 0x8000'0000u) == 0) seconds += uint64_t{1} << 32;
  // The fraction counts 1/2^32 s, so 0x80000000 gives 500 ms. Its product with 1000 stays below
  // 2^42 and cannot overflow.
  return seconds * 1000 + (fraction * 1000) / (uint64_t{1} << 32);
}

std::chrono::system_clock::time_point from_ms_since_1900(uint64_t ms) {
  // Signed, because moments before 1970 come out negative.
  const int64_t unix_ms = static_cast<int64_t>(ms) - static_cast<int64_t>(kNtpToUnixSeconds * 1000);
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(unix_ms));
}

uint64_t ms_since_1900(std::chrono::system_clock::time_point t) {
  const int64_t unix_ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return static_cast<uint64_t>(unix_ms + static_cast<int64_t>(kNtpToUnixSeconds * 1000));
}

// Here `ms_since_1900` is the answer's field, which hides the free function of that name.
std::chrono::system_clock::time_point NtpAnswer::time() const { return from_ms_since_1900(ms_since_1900); }

NtpAnswer query_ntp(const NtpServer& server, std::chrono::milliseconds timeout) {
  NtpAnswer a;
  if (server.host.empty()) {
    a.error = "no time server is set";
    return a;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(server.host.c_str(), nullptr, &hints, &found); rc != 0 || !found) {
    a.error = "cannot resolve " + server.host + ": " + (rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc));
    if (found) ::freeaddrinfo(found);
    return a;
  }
  sockaddr_in to{};
  // The AF_INET hint makes this address a sockaddr_in. It is copied out because freeaddrinfo
  // releases the list.
  std::memcpy(&to, found->ai_addr, sizeof to);
  ::freeaddrinfo(found);
  to.sin_port = htons(server.port);

  Socket s;
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s.fd < 0) {
    a.error = errno_text("socket");
    return a;
  }
  // Connected, so only the server's own datagrams arrive and a closed port is reported.
  if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    a.error = errno_text("connect");
    return a;
  }
  timeval tv{};
  // Split into whole seconds and microseconds: 1500 ms becomes 1 s and 500,000 us.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(s.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
    a.error = errno_text("setsockopt");
    return a;
  }
  uint8_t packet[kNtpPacketSize];
  ntp_request_packet(packet);
  if (::send(s.fd, packet, sizeof packet, 0) != static_cast<ssize_t>(sizeof packet)) {
    a.error = errno_text("send");
    return a;
  }
  ssize_t n;
  do {
    n = ::recv(s.fd, packet, sizeof packet, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // A receive time-out that runs out shows up as EAGAIN or EWOULDBLOCK, so these get their own
    // message.
    a.error = (errno == EAGAIN || errno == EWOULDBLOCK)
                  ? "no answer from " + server.host + " within " + std::to_string(timeout.count()) + " ms"
                  : errno_text("recv");
    return a;
  }
  // A short answer would leave our own request's zeros where the time goes, and a zero transmit
  // time is a server's way of saying it has none: neither is a time.
  if (n < static_cast<ssize_t>(sizeof packet)) {
    a.error = "short answer from " + server.host + " (" + std::to_string(n) + " bytes)";
    return a;
  }
  // Tested on the raw words, because ntp_transmit_ms would read zero seconds as the start of era
  // 1, a plausible date in 2036.
  if (be32(packet + 40) == 0 && be32(packet + 44) == 0) {
    a.error = "the answer from " + server.host + " carries no time";
    return a;
  }
  a.ms_since_1900 = ntp_transmit_ms(packet);
  a.ok = true;
  return a;
}

struct NtpQuery::Shared {
  std::atomic<bool> ready{false};
  NtpAnswer answer;  // written once by the thread before `ready`
};

NtpQuery::NtpQuery(NtpServer server, std::chrono::milliseconds timeout) : shared_(std::make_shared<Shared>()) {
  // The thread keeps the shared state alive, so the query may be dropped while it waits.
  std::thread([shared = shared_, server = std::move(server), timeout] {
    shared->answer = query_ntp(server, timeout);
    // The release store pairs with the acquire load in ready(): whoever sees true also sees the
    // finished answer.
    shared->ready.store(true, std::memory_order_release);
  }).detach();
}

NtpQuery::~NtpQuery() = default;

bool NtpQuery::ready() const { return shared_->ready.load(std::memory_order_acquire); }

// Takes no lock, so before ready() is true the thread may still be writing what this refers to.
const NtpAnswer& NtpQuery::answer() const { return shared_->answer; }

}  // namespace gy
