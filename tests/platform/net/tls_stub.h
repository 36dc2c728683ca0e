#pragma once
// A TLS server on loopback that answers every request with the same bytes, whatever they are:
// for answers the real database never gives (junk, odd statuses, endless bodies).
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace gy::net {

class TlsStub {
 public:
  // Makes a certificate authority and a server certificate in `dir`.
  explicit TlsStub(const std::filesystem::path& dir);
  ~TlsStub();
  TlsStub(const TlsStub&) = delete;
  TlsStub& operator=(const TlsStub&) = delete;

  void answer(std::string bytes);      // what every request gets from now on
  void delay_ms(int ms) { delay_ms_ = ms; }  // before the answer
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::filesystem::path& ca() const { return ca_; }
  int requests() const { return requests_; }

 private:
  void serve();
  std::filesystem::path ca_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
  std::atomic<int> delay_ms_{0};
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace gy::net
