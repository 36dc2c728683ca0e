/*
 * Turns a stream of HTTP/1.1 bytes into whole requests, one at a time, by running Beast's parser
 * over a buffer the reader owns. The caller feeds bytes and polls; polling stops at the end of the
 * head, where the caller chooses to keep or skip the body, then polls on until the request can be
 * taken. A phase variable holds that order, and bytes beyond the current request stay buffered for
 * the next. The target is split and percent-decoded as soon as the head is complete.
 */
#include "server/http_parse.h"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/parser.hpp>

#include <algorithm>
#include <cctype>
#include <limits>

namespace gearyard::db {
namespace http = boost::beast::http;
using boost::beast::error_code;

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding by RFC 3986 alone: a "%" that is no escape stays itself. A looser decoding
// ("%uXXXX") would let a second spelling reach the same key.
std::string percent_decoded(std::string_view raw, bool plus_is_space) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Both digits must lie inside the text: "%41" gives "A", while a trailing "%4" is copied as it
    // is. Output is not scanned again, so "%2541" becomes "%41" and not "A".
    if (raw[i] == '%' && i + 2 < raw.size()) {
      const int hi = hex_digit(raw[i + 1]);
      const int lo = hex_digit(raw[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += plus_is_space && raw[i] == '+' ? ' ' : raw[i];
  }
  return out;
}

bool iequals(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal takes its length from a alone and would read past
  // a shorter b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The body of a request as the reader keeps it: held up to the limit, or dropped as it arrives.
struct SinkBody {
  struct value_type {
    std::string data;
    // Zero until read_body() sets it, so no body text is accepted before the caller has decided.
    std::size_t limit = 0;
    bool skip = false;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(const boost::optional<std::uint64_t>& length, error_code& ec) {
      ec = {};
      // Reserves only for an announced length within the limit, so that a huge Content-Length
      // costs no memory. A chunked body has no length here and grows as it arrives.
      if (length && !body_.skip && *length <= body_.limit) body_.data.reserve(static_cast<std::size_t>(*length));
    }

    template <class Buffers>
    std::size_t put(const Buffers& buffers, error_code& ec) {
      ec = {};
      const std::size_t n = boost::asio::buffer_size(buffers);
      // Reporting all bytes as used keeps the parser moving to the end of the body, with no limit
      // applied.
      if (body_.skip) return n;
      // Checked before appending, so data never exceeds the limit: with a limit of 10 and 8 bytes
      // held, 2 more fit and 3 more fail. poll() turns the error into a 400.
      if (body_.data.size() + n > body_.limit) {
        ec = http::error::body_limit;
        return 0;
      }
      for (const auto b : boost::beast::buffers_range_ref(buffers)) {
        body_.data.append(static_cast<const char*>(b.data()), b.size());
      }
      return n;
    }

    void finish(error_code& ec) { ec = {}; }

   private:
    value_type& body_;
  };
};

}  // namespace

RequestTarget parse_target(std::string_view target) {
  RequestTarget out;
  std::string_view rest = target;
  bool absolute = false;
  // Absolute form: scheme "://" authority path. The path names the node, as in the origin form.
  if (!rest.empty() && rest.front() != '/') {
    const auto scheme = rest.find("://");
    if (scheme != std::string_view::npos && scheme > 0 &&
        std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(scheme), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        })) {
      absolute = true;
      rest.remove_prefix(scheme + 3);
      const auto end = rest.find_first_of("/?");
      out.host = std::string(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
  }
  // Splitting comes before decoding, here and at "&" and "=" below, so an escaped separator such
  // as "%3F" or "%26" remains data.
  const auto q = rest.find('?');
  out.path = percent_decoded(rest.substr(0, q), false);
  if (absolute && out.path.empty()) out.path = "/";  // "https://host?x" names the root
  if (q == std::string_view::npos) return out;

  bool seen_shallow = false, seen_print = false;
  std::string_view query = rest.substr(q + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = item.find('=');
    const std::string key = percent_decoded(item.substr(0, eq), true);
    const std::string value =
        eq == std::string_view::npos ? std::string() : percent_decoded(item.substr(eq + 1), true);
    // The first of repeated parameters counts.
    if (key == "shallow" && !seen_shallow) {
      seen_shallow = true;
      // Only the exact text "true" counts. A bare "shallow" has an empty value, gives false and
      // still blocks a later "shallow=true".
      out.shallow = value == "true";
    } else if (key == "print" && !seen_print) {
      seen_print = true;
      out.silent = value == "silent";
    } else if (key == "ns" && !out.ns) {
      out.ns = value;
    }
  }
  return out;
}

// The ns parameter and host are not passed on: they serve to choose the database before the
// service is called.
RestRequest HttpRequest::rest() const {
  RestRequest r;
  r.method = head.method;
  r.path = head.parsed.path;
  r.shallow = head.parsed.shallow;
  r.silent = head.parsed.silent;
  r.body = body;
  return r;
}

struct RequestReader::Parser {
  http::request_parser<SinkBody> p;
};

RequestReader::RequestReader(RequestLimits limits) : limits_(limits) {}
// Defined here, where Parser is complete, because unique_ptr needs the full type to delete it.
RequestReader::~RequestReader() = default;

void RequestReader::feed(std::string_view bytes) {
  // Parsed bytes are dropped only when nothing follows them or 64 KiB have piled up, which spares
  // moving the remainder on each feed. buffered() is the same before and after.
  if (consumed_ > 0 && (consumed_ == buffer_.size() || consumed_ >= 64 * 1024)) {
    buffer_.erase(0, consumed_);
    consumed_ = 0;
  }
  buffer_.append(bytes);
}

const RequestHead& RequestReader::head() const { return head_; }

bool RequestReader::idle() const {
  // The first poll() of a request makes the parser and take() drops it, so ask this before
  // polling.
  return phase_ == Phase::kHead && !parser_ && buffered() == 0;
}

RequestReader::Event RequestReader::fail(int status, std::string message) {
  // No method leaves this phase: later polls repeat the error, and the reader cannot be used for
  // another request.
  phase_ = Phase::kError;
  error_status_ = status;
  error_message_ = std::move(message);
  return Event::kError;
}

void RequestReader::read_body() {
  if (phase_ != Phase::kWaitDecision) return;
  // The limit must be in place before the next put, since the body's reader consults it from its
  // first bytes on.
  parser_->p.get().body().limit = limits_.max_body;
  parser_->p.eager(true);
  // A request without a body is already complete when its head ends, so no further bytes are
  // awaited.
  phase_ = parser_->p.is_done() ? Phase::kDone : Phase::kBody;
}

void RequestReader::skip_body() {
  if (phase_ != Phase::kWaitDecision) return;
  // The body is still parsed to its end, whatever its size, because that is how the start of the
  // next request is found.
  parser_->p.get().body().skip = true;
  parser_->p.eager(true);
  phase_ = parser_->p.is_done() ? Phase::kDone : Phase::kBody;
}

HttpRequest RequestReader::take() {
  HttpRequest out;
  if (phase_ != Phase::kDone) return out;
  out.head = std::move(head_);
  out.body_skipped = parser_->p.get().body().skip;
  out.body = std::move(parser_->p.get().body().data);
  parser_.reset();
  // A moved-from optional still holds a value, and poll() sets content_length only when there is
  // one; without this reset an old length would pass to the next request.
  head_ = RequestHead();
  phase_ = Phase::kHead;
  return out;
}

RequestReader::Event RequestReader::poll() {
  // Until the caller acts, polling again repeats the same event and parses nothing.
  switch (phase_) {
    case Phase::kError: return Event::kError;
    case Phase::kWaitDecision: return Event::kHead;
    case Phase::kDone: return Event::kRequest;
    case Phase::kHead:
    case Phase::kBody: break;
  }
  if (!parser_) {
    parser_ = std::make_unique<Parser>();
    parser_->p.header_limit(static_cast<std::uint32_t>(limits_.max_head));
    // The body's own reader keeps the limit (boost::none here would refuse every body in 1.74).
    parser_->p.body_limit(std::numeric_limits<std::uint64_t>::max());
    // Makes put() stop after the head, so kHead can be reported before any body byte is consumed.
    parser_->p.eager(false);
  }
  auto& p = parser_->p;
  while (buffered() > 0 && !p.is_done()) {
    error_code ec;
    const std::size_t used = p.put(boost::asio::buffer(buffer_.data() + consumed_, buffered()), ec);
    // Counted before the error is looked at, since need_more can come with some bytes used. The
    // unused ones stay and are offered again, joined to what is fed next.
    consumed_ += used;
    if (ec == http::error::need_more) break;
    if (ec == http::error::header_limit) return fail(431, "Request header fields too large");
    if (ec == http::error::body_limit) {
      return fail(400, "Data too large; the limit is " + std::to_string(limits_.max_body) + " bytes.");
    }
    if (ec == http::error::bad_content_length || ec == http::error::bad_transfer_encoding) {
      // Two lengths, or a length beside a coding, leave it open where this request ends and the
      // next begins: a proxy in front might read it the other way.
      return fail(400, "The request's length is ambiguous (Content-Length and Transfer-Encoding).");
    }
    if (ec) return fail(400, "Bad request: " + ec.message());
    if (phase_ == Phase::kHead && p.is_header_done()) {
      const auto& m = p.get();
      std::size_t lengths = 0, codings = 0;
      for (const auto& field : m) {
        if (field.name() == http::field::content_length) ++lengths;
        if (field.name() == http::field::transfer_encoding) ++codings;
      }
      if (lengths > 1) return fail(400, "The request has more than one Content-Length.");
      // A coding that does not end in chunked, such as "gzip" alone, does not say where the body
      // ends; its bytes could be taken for the next request.
      if (codings > 0 && (lengths > 0 || !p.chunked())) {
        return fail(400, "The request's length is ambiguous (Content-Length and Transfer-Encoding).");
      }
      head_.method = std::string(m.method_string());
      head_.target = std::string(m.target());
      head_.parsed = parse_target(head_.target);
      // The host in an absolute-form target wins over the Host header.
      head_.host = !head_.parsed.host.empty() ? head_.parsed.host : std::string(m[http::field::host]);
      head_.keep_alive = m.keep_alive();
      const auto expect = m[http::field::expect];
      head_.expect_continue = iequals(std::string_view(expect.data(), expect.size()), "100-continue");
      head_.chunked = p.chunked();
      if (const auto length = p.content_length()) head_.content_length = *length;
      phase_ = Phase::kWaitDecision;
      return Event::kHead;
    }
  }
  if (p.is_done()) {
    if (phase_ == Phase::kHead) {
      // Unreachable: a head is always reported before its request completes.
      return fail(500, "Internal error");
    }
    phase_ = Phase::kDone;
    return Event::kRequest;
  }
  return Event::kNeedMore;
}

}  // namespace gearyard::db
