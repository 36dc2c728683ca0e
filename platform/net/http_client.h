#pragma once
// HTTPS requests on a worker thread (libcurl), so that no frame ever waits for the network. The
// server's certificate is always verified, against the CA file of the settings or, without one,
// the system's trust store. Requests run one after another in the order they were submitted, on
// one kept-alive connection.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace gy::net {

struct HttpSettings {
  std::string ca_file;               // empty: the system's certificate authorities
  long connect_timeout_ms = 10000;   // name lookup, TCP and TLS handshake
  long timeout_ms = 60000;           // [Units: ms] the whole request, however it trickles
  long stall_timeout_s = 20;         // an answer that sends nothing for this long is cut
};

struct HttpRequest {
  std::string method = "GET";  // GET, PATCH, DELETE, PUT
  std::string url;
  std::string host;            // the Host header
  std::string body;            // sent as it is (PATCH and PUT)
  bool json = false;           // Content-Type: application/json
  size_t max_answer = 64u << 20;  // [Limit: bytes] a longer answer is cut and fails
};

struct HttpResponse {
  bool answered = false;  // an HTTP status arrived (false: the transport failed)
  long status = 0;
  std::string reason;     // the status line's text, e.g. "Internal Server Error"
  std::string body;
  std::string error;      // the transport's message when it failed
  bool too_large = false; // the answer passed max_answer and was cut
  bool cancelled = false; // the client was closed while the request ran
};

class HttpClient {
 public:
  // Called on the worker thread when the request has ended one way or another.
  using Done = std::function<void(HttpResponse&&)>;

  explicit HttpClient(HttpSettings settings);
  // Cuts the running request at once (it ends as cancelled), drops the queued ones, joins.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void submit(HttpRequest request, Done done);
  const HttpSettings& settings() const { return settings_; }

 private:
  struct Job {
    HttpRequest request;
    Done done;
  };
  void run();
  HttpResponse perform(void* curl, const HttpRequest& r);

  HttpSettings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::atomic<bool> stop_{false};
  std::thread worker_;  // started with the first request
};

}  // namespace gy::net
