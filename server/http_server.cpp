#include "server/http_server.h"

// GCC 12 takes Asio's sized delete of coroutine frames for a mismatch with their operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "server/http_parse.h"

namespace gearyard::db {
namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;
using Stream = ssl::stream<beast::tcp_stream>;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
// What an open connection holds at most besides its requests: TLS state and buffers.
constexpr std::size_t kConnectionCost = 64 * 1024;
constexpr std::size_t kReadSize = 16 * 1024;  // one TLS record
// A streamed answer holds a piece or two of text and a SQLite reader (its page cache has a
// limit of its own).
constexpr std::size_t kStreamCost = 512 * 1024;
// Heap a parsed body takes beyond its text, as nlohmann's tree holds it: a value per token,
// a heap block per string, a map node per member.
constexpr std::size_t kValueCost = 32;
constexpr std::size_t kStringCost = 48;
constexpr std::size_t kMemberCost = 96;
constexpr int kRetryAfterSeconds = 1;

bool is_ip_literal(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

// Memory a body costs while it is read, parsed and echoed, estimated from its length alone:
// the worst case of small values, so that the estimate holds for any text of that length.
std::size_t body_cost(std::uint64_t length) {
  return static_cast<std::size_t>(length) * 3 + kReadSize;
}

// A closer estimate once the text is there: one value per token, one map node per member.
std::size_t parsed_cost(std::string_view text) {
  std::size_t values = 1, members = 0, strings = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
      ++strings;
    }
    else if (c == ',' || c == '[' || c == '{') ++values;
    else if (c == ':') ++members;
  }
  return text.size() * 2 + values * kValueCost + strings * kStringCost + members * kMemberCost;
}

std::string head_text(int status, std::string_view content_type, std::optional<std::size_t> length,
                      bool close, bool retry) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  h += "Cache-Control: no-cache\r\n";
  if (!content_type.empty()) {
    h += "Content-Type: ";
    h += content_type;
    h += "\r\n";
  }
  if (length) h += "Content-Length: " + std::to_string(*length) + "\r\n";
  else if (status != 204) h += "Transfer-Encoding: chunked\r\n";
  if (retry) h += "Retry-After: " + std::to_string(kRetryAfterSeconds) + "\r\n";
  h += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  h += "\r\n";
  return h;
}

// Runs f on the pool and resumes the calling coroutine on its own executor with the result.
template <class F>
awaitable<std::invoke_result_t<F&>> run_on(asio::thread_pool& pool, F f) {
  using R = std::invoke_result_t<F&>;
  return asio::async_initiate<decltype(use_awaitable), void(std::exception_ptr, R)>(
      [&pool](auto handler, F work) {
        asio::post(pool, [work = std::move(work), handler = std::move(handler)]() mutable {
          std::exception_ptr error;
          R result{};
          try {
            result = work();
          } catch (...) {
            error = std::current_exception();
          }
          auto ex = asio::get_associated_executor(handler);
          asio::dispatch(ex, [handler = std::move(handler), error, result = std::move(result)]() mutable {
            handler(error, std::move(result));
          });
        });
      },
      use_awaitable, std::move(f));
}

struct Answer {
  RestReply reply;
  bool close = false;
  bool retry = false;
};

Answer closing(RestReply reply) {
  Answer a;
  a.reply = std::move(reply);
  a.close = true;
  return a;
}

Answer busy() {
  Answer a;
  a.reply = error_reply(503, "The server is busy; try again shortly.");
  a.retry = true;
  return a;
}

}  // namespace

struct HttpServer::Impl {
  std::vector<std::pair<std::string, RestService*>> databases;
  HttpSettings settings;
  // One event loop per I/O thread, each connection on one of them for its whole life: no handler
  // ever waits for or wakes another thread. Held by pointer so that they can go first at the
  // end: the coroutines they still hold then die while everything those use is alive.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  std::size_t next_context = 0;
  ssl::context tls{ssl::context::tls_server};
  std::unique_ptr<asio::thread_pool> workers;
  std::optional<tcp::acceptor> acceptor;
  std::vector<std::thread> threads;

  std::mutex count_mutex;
  std::map<std::string, int> per_address;
  int connections = 0;

  RestService* select(const RequestHead& head, std::string& name) const {
    if (databases.size() == 1) return databases.front().second;
    if (head.parsed.ns) {
      name = *head.parsed.ns;
    } else {
      std::string host = head.host;
      if (!host.empty() && host.front() != '[') host = host.substr(0, host.find(':'));
      if (!is_ip_literal(host)) {
        const std::string label = host.substr(0, host.find('.'));
        if (label != "localhost" && !label.empty()) name = label;
      }
    }
    if (name.empty()) return databases.front().second;
    for (const auto& [db_name, service] : databases) {
      if (db_name == name) return service;
    }
    return nullptr;
  }

  RestReply dispatch(const HttpRequest& request, bool too_large) {
    std::string name;
    RestService* service = select(request.head, name);
    if (!service) {
      return error_reply(404, "Firebase error. Please ensure that you spelled the name of your "
                              "database correctly: no database \"" + name + "\" here.");
    }
    RestRequest rest = request.rest();
    rest.body_too_large = too_large;
    return service->handle(rest);
  }

  bool admit(const std::string& address) {
    std::lock_guard lock(count_mutex);
    if (connections >= settings.max_connections) return false;
    int& n = per_address[address];
    if (n >= settings.max_per_address) {
      if (n == 0) per_address.erase(address);
      return false;
    }
    ++n;
    ++connections;
    return true;
  }

  void leave(const std::string& address) {
    std::lock_guard lock(count_mutex);
    --connections;
    const auto it = per_address.find(address);
    if (it != per_address.end() && --it->second <= 0) per_address.erase(it);
  }

  std::chrono::milliseconds body_deadline(std::uint64_t length) const {
    const auto extra = std::chrono::milliseconds(length * 1000 / std::max<std::size_t>(1, settings.min_rate));
    return settings.body_timeout + extra;
  }

  awaitable<void> accept_loop();
  awaitable<void> session(tcp::socket socket, std::string address, BudgetShare share);
  awaitable<void> serve(Stream& stream);
  // The further pieces of a long answer are made on the workers: the I/O threads stay free for
  // the short requests of everyone else.
  awaitable<bool> next_piece(BodyStream& body, std::string& piece) {
    BodyStream* s = &body;
    std::string* out = &piece;
    co_return co_await run_on(*workers, [s, out] { return s->next(*out); });
  }
  // Coroutine arguments are references: GCC 12 destroys some temporaries of a co_await twice.
  awaitable<void> write_answer(Stream& stream, Answer& answer, bool head_only);
};

awaitable<void> HttpServer::Impl::accept_loop() {
  while (acceptor->is_open()) {
    boost::system::error_code ec;
    asio::io_context& loop = *contexts[next_context++ % contexts.size()];
    tcp::socket socket = co_await acceptor->async_accept(loop.get_executor(),
                                                         asio::redirect_error(use_awaitable, ec));
    if (ec) {
      if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
      // Out of descriptors and the like: wait a little rather than spin.
      asio::steady_timer pause(*contexts.front(), std::chrono::milliseconds(50));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    std::string address;
    {
      boost::system::error_code ignored;
      address = socket.remote_endpoint(ignored).address().to_string();
    }
    BudgetShare share = BudgetShare::take(settings.budget, kConnectionCost);
    if ((settings.budget && share.bytes() == 0) || !admit(address)) {
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto executor = socket.get_executor();
    asio::co_spawn(executor, session(std::move(socket), std::move(address), std::move(share)),
                   asio::detached);
  }
}

awaitable<void> HttpServer::Impl::session(tcp::socket socket, std::string address,
                                          [[maybe_unused]] BudgetShare share) {
  struct Leave {
    Impl* impl;
    std::string address;
    ~Leave() { impl->leave(address); }
  } leave{this, address};
  Stream stream(beast::tcp_stream(std::move(socket)), tls);
  try {
    beast::get_lowest_layer(stream).expires_after(settings.handshake_timeout);
    co_await stream.async_handshake(ssl::stream_base::server, use_awaitable);
    co_await serve(stream);
    // A polite close; a client that does not answer it gets a short wait only.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
    boost::system::error_code ec;
    co_await stream.async_shutdown(asio::redirect_error(use_awaitable, ec));
  } catch (const std::exception&) {
    // Timeouts, resets and TLS failures end the connection and nothing else.
  }
  boost::system::error_code ignored;
  beast::get_lowest_layer(stream).socket().close(ignored);
}

awaitable<void> HttpServer::Impl::serve(Stream& stream) {
  RequestLimits limits;
  limits.max_body = settings.max_body;
  RequestReader reader(limits);
  std::array<char, kReadSize> buffer;
  auto& tcp_layer = beast::get_lowest_layer(stream);

  const auto read_more = [&]() -> awaitable<void> {
    const std::size_t n = co_await stream.async_read_some(asio::buffer(buffer), use_awaitable);
    reader.feed(std::string_view(buffer.data(), n));
  };

  while (true) {
    // The head: an idle keep-alive connection waits idle_timeout for its first byte; from the
    // moment the next request begins, its head has head_timeout in all however it trickles.
    auto head_deadline = Clock::now() + settings.head_timeout;
    if (reader.idle()) {
      tcp_layer.expires_after(settings.idle_timeout);
      co_await read_more();
      head_deadline = Clock::now() + settings.head_timeout;
    }
    tcp_layer.expires_at(head_deadline);
    RequestReader::Event event;
    while ((event = reader.poll()) == RequestReader::Event::kNeedMore) co_await read_more();
    if (event == RequestReader::Event::kError) {
      Answer answer = closing(error_reply(reader.error_status(), reader.error_message()));
      co_await write_answer(stream, answer, false);
      co_return;
    }

    // Decide about the body before any of it is kept.
    const RequestHead& head = reader.head();
    const std::uint64_t length = head.content_length.value_or(0);
    bool too_large = head.content_length && length > settings.max_body;
    std::optional<Answer> refusal;
    BudgetShare body_share;
    if (too_large) {
      // Read past a body of a sane length so that the connection stays usable; a larger one or
      // one the client has not yet sent (100-continue) is answered at once and the connection
      // closed.
      if (head.expect_continue || length > 4 * static_cast<std::uint64_t>(settings.max_body)) {
        Answer answer = closing(error_reply(400, "Data too large; the limit is " +
                                                     std::to_string(settings.max_body) + " bytes."));
        co_await write_answer(stream, answer, false);
        co_return;
      }
      reader.skip_body();
    } else if (head.has_body()) {
      const std::uint64_t expected = head.chunked ? settings.max_body : length;
      body_share = BudgetShare::take(settings.budget, body_cost(expected));
      if (settings.budget && body_share.bytes() == 0) {
        refusal = busy();
        if (head.expect_continue || head.chunked) {
          refusal->close = true;
          co_await write_answer(stream, *refusal, false);
          co_return;
        }
        reader.skip_body();
      } else {
        reader.read_body();
        if (head.expect_continue) {
          tcp_layer.expires_after(settings.head_timeout);
          static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
          co_await asio::async_write(stream, asio::buffer(kContinue.data(), kContinue.size()), use_awaitable);
        }
      }
    } else {
      reader.read_body();
    }

    tcp_layer.expires_after(body_deadline(head.chunked ? settings.max_body : length));
    while ((event = reader.poll()) == RequestReader::Event::kNeedMore) co_await read_more();
    if (event == RequestReader::Event::kError) {
      Answer answer = closing(error_reply(reader.error_status(), reader.error_message()));
      co_await write_answer(stream, answer, false);
      co_return;
    }
    HttpRequest request = reader.take();
    const bool keep_alive = request.head.keep_alive;
    const bool head_only = request.head.method == "HEAD";

    Answer answer;
    if (refusal) {
      answer = std::move(*refusal);
    } else {
      // The parsed tree costs more than its text; what the length alone promised is replaced by
      // what this text needs.
      if (body_share.bytes() > 0) {
        const std::size_t need = parsed_cost(request.body);
        if (need > body_share.bytes() && !body_share.grow(need - body_share.bytes())) {
          answer = busy();
        }
      }
      if (!answer.retry) {
        try {
          // Reads are short and never wait for the disk's commit: they run here, on the I/O
          // thread, which saves two thread switches per request. Writes wait for their commit
          // and go to the workers, so that no I/O thread ever sleeps on the disk.
          const std::string& m = request.head.method;
          if (m == "GET" || m == "HEAD") {
            answer.reply = dispatch(request, too_large);
          } else {
            answer.reply = co_await run_on(*workers, [this, &request, too_large] {
              return dispatch(request, too_large);
            });
          }
        } catch (const std::exception& e) {
          answer.reply = error_reply(500, std::string("Internal error: ") + e.what());
        }
      }
    }
    // The tree of the body is gone; its echo, if any, is held until it is sent.
    body_share.shrink_to(answer.reply.body.size());
    answer.close = answer.close || !keep_alive;
    co_await write_answer(stream, answer, head_only);
    body_share.release();
    if (!keep_alive) co_return;
  }
}

awaitable<void> HttpServer::Impl::write_answer(Stream& stream, Answer& answer, bool head_only) {
  auto& tcp_layer = beast::get_lowest_layer(stream);
  const auto start = Clock::now();
  const auto deadline_for = [&](std::size_t bytes) {
    return start + body_deadline(bytes);
  };
  RestReply& reply = answer.reply;
  std::unique_ptr<BodyStream> body_stream = std::move(reply.stream);
  BudgetShare share;
  std::string piece;
  bool more = false;
  if (body_stream) {
    // A reader's SQLite connection and its pieces in flight.
    share = BudgetShare::take(settings.budget, kStreamCost);
    if (settings.budget && share.bytes() == 0) {
      body_stream.reset();
      reply = error_reply(503, "The server is busy; try again shortly.");
      answer.retry = true;
    } else {
      try {
        // The first piece is made here: most answers are whole in it. Until the first text the
        // answer may still turn into a 503 (the keys of a large object are collected first).
        BodyStream* s = body_stream.get();
        more = s->next(piece);
        while (more && piece.empty()) more = co_await next_piece(*s, piece);
      } catch (const BudgetError& e) {
        body_stream.reset();
        reply = error_reply(503, std::string("The server is busy; try again shortly (") + e.what() + ").");
      } catch (const std::exception& e) {
        body_stream.reset();
        reply = error_reply(500, std::string("Internal error: ") + e.what());
      }
      if (body_stream && !more) {
        reply.body = std::move(piece);
        body_stream.reset();
      }
    }
  }
  const int status = reply.status;
  answer.retry = answer.retry || status == 503;
  const std::string_view type = status == 204 ? std::string_view() : std::string_view(kJson);

  if (!body_stream) {
    const std::size_t size = status == 204 ? 0 : reply.body.size();
    std::string head = head_text(status, type, status == 204 ? std::nullopt : std::optional(size),
                                 answer.close, answer.retry);
    tcp_layer.expires_at(deadline_for(head.size() + size));
    const std::size_t body_size = head_only ? 0 : size;
    if (body_size <= kReadSize) {
      // One TLS record for head and body: TLS writes each buffer of a sequence on its own.
      head += std::string_view(reply.body.data(), body_size);
      co_await asio::async_write(stream, asio::buffer(head), use_awaitable);
    } else {
      std::array<asio::const_buffer, 2> buffers = {asio::buffer(head), asio::buffer(reply.body.data(), body_size)};
      co_await asio::async_write(stream, buffers, use_awaitable);
    }
    co_return;
  }

  if (head_only) {
    // The length of a text that is not kept: count it piece by piece.
    std::size_t size = piece.size();
    while (more) {
      piece.clear();
      more = co_await next_piece(*body_stream, piece);
      size += piece.size();
    }
    const std::string head = head_text(status, type, size, answer.close, answer.retry);
    tcp_layer.expires_at(deadline_for(head.size()));
    co_await asio::async_write(stream, asio::buffer(head), use_awaitable);
    co_return;
  }

  std::string out = head_text(status, type, std::nullopt, answer.close, answer.retry);
  std::size_t sent = 0;
  while (true) {
    if (!piece.empty()) {
      char size[24];
      const int n = std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
      out.append(size, static_cast<std::size_t>(n));
      out += piece;
      out += "\r\n";
    }
    if (!more) out += "0\r\n\r\n";
    sent += out.size();
    tcp_layer.expires_at(deadline_for(sent));
    co_await asio::async_write(stream, asio::buffer(out), use_awaitable);
    if (!more) co_return;
    out.clear();
    piece.clear();
    // A failure once the answer has begun can only end the connection: the client sees a
    // broken chunked body, never a wrong one.
    more = co_await next_piece(*body_stream, piece);
  }
}

HttpServer::HttpServer(std::vector<std::pair<std::string, RestService*>> databases,
                       HttpSettings settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->databases = std::move(databases);
  impl_->settings = std::move(settings);
  SSL_CTX* ctx = impl_->tls.native_handle();
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Idle connections hand their record buffers back.
  SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
  const auto& cert = impl_->settings.cert;
  const auto& key = impl_->settings.key;
  if (SSL_CTX_use_certificate_chain_file(ctx, cert.c_str()) != 1) {
    throw std::runtime_error("cannot use the certificate " + cert.string());
  }
  if (SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    throw std::runtime_error("cannot use the private key " + key.string() + " with " + cert.string());
  }
  impl_->workers = std::make_unique<asio::thread_pool>(static_cast<std::size_t>(std::max(2, impl_->settings.threads)));
  int n = impl_->settings.io_threads;
  if (n <= 0) n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
  for (int i = 0; i < n; ++i) {
    impl_->contexts.push_back(std::make_unique<asio::io_context>(1));
    impl_->keep_running.push_back(asio::make_work_guard(*impl_->contexts.back()));
  }
  impl_->acceptor.emplace(*impl_->contexts.front());
}

HttpServer::~HttpServer() {
  stop();
  for (auto& t : impl_->threads) {
    if (t.joinable()) t.join();
  }
  impl_->workers->join();
  impl_->acceptor.reset();
  impl_->keep_running.clear();
  impl_->contexts.clear();
}

int HttpServer::bind() {
  const std::string& host = impl_->settings.host;
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(host.empty() ? "0.0.0.0" : host, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ": not an address");
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(impl_->settings.port));
  auto& a = *impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind(endpoint, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(impl_->settings.port) +
                             " (in use, or not an address of this host)");
  }
  return a.local_endpoint().port();
}

void HttpServer::run() {
  auto& impl = *impl_;
  asio::co_spawn(*impl.contexts.front(), impl.accept_loop(), asio::detached);
  for (std::size_t i = 1; i < impl.contexts.size(); ++i) {
    impl.threads.emplace_back([context = impl.contexts[i].get()] { context->run(); });
  }
  impl.contexts.front()->run();
  for (auto& t : impl.threads) t.join();
  impl.threads.clear();
}

void HttpServer::stop() {
  for (auto& context : impl_->contexts) context->stop();
}

}  // namespace gearyard::db
