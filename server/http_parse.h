#pragma once
// Reading HTTP/1.1 requests from a byte stream, apart from any socket: bytes go in as they arrive
// (already decrypted), requests come out one by one, in order, so that several requests in one
// write are each answered. The transport decides between head and body what to do with a body
// (read it, skip it, refuse it), which keeps the memory a request costs under its control.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/rest.h"

namespace gearyard::db {

// A request target split into what the service uses. The origin form "/a/b.json?x=y" and the
// absolute form "https://host/a/b.json?x=y" give the same path; the path is percent-decoded by
// RFC 3986 alone: only "%" with two hex digits is an escape, "+" stays "+".
struct RequestTarget {
  std::string path;
  std::string host;  // from the absolute form, else empty
  bool shallow = false;      // shallow=true
  bool silent = false;       // print=silent
  std::optional<std::string> ns;  // ns=NAME
};
RequestTarget parse_target(std::string_view target);

struct RequestLimits {
  std::size_t max_head = 16 * 1024;         // request line and headers [Units: bytes]
  std::size_t max_body = 16 * 1024 * 1024;  // [Units: bytes]
};

// What the head says.
struct RequestHead {
  std::string method;
  std::string target;
  RequestTarget parsed;
  std::string host;  // the Host header, or the host of an absolute-form target
  bool keep_alive = true;
  bool expect_continue = false;
  bool chunked = false;
  std::optional<std::uint64_t> content_length;
  // True when the request carries a body to read (a length or chunked coding).
  bool has_body() const { return chunked || (content_length && *content_length > 0); }
};

struct HttpRequest {
  RequestHead head;
  std::string body;
  bool body_skipped = false;  // the body was read and dropped (skip_body)

  // The request as the REST service takes it; views into this object.
  RestRequest rest() const;
};

class RequestReader {
 public:
  enum class Event {
    kNeedMore,  // feed more bytes
    kHead,      // a head is complete: look at head(), then read_body() or skip_body()
    kRequest,   // a whole request: take() it
    kError,     // malformed: answer error_status() / error_message() and close the connection
  };

  explicit RequestReader(RequestLimits limits);
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Appends bytes; nothing is parsed until poll().
  void feed(std::string_view bytes);
  // Parses what it can. kHead comes once per request, before any of its body is taken.
  Event poll();

  const RequestHead& head() const;
  // After kHead: keep the body (up to the limit; longer makes kError) or drop it while reading.
  void read_body();
  void skip_body();
  // After kRequest; the reader then waits for the next request.
  HttpRequest take();

  int error_status() const { return error_status_; }
  const std::string& error_message() const { return error_message_; }
  // Bytes fed but not parsed yet (a pipelined request waiting, or part of one).
  std::size_t buffered() const { return buffer_.size() - consumed_; }
  // True while no byte of the next request has arrived: the connection is idle.
  bool idle() const;

 private:
  struct Parser;
  Event fail(int status, std::string message);

  RequestLimits limits_;
  std::unique_ptr<Parser> parser_;
  std::string buffer_;
  std::size_t consumed_ = 0;
  enum class Phase { kHead, kWaitDecision, kBody, kDone, kError } phase_ = Phase::kHead;
  RequestHead head_;
  int error_status_ = 0;
  std::string error_message_;
};

}  // namespace gearyard::db
