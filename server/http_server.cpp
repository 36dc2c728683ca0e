#include "server/http_server.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace gearyard::db {
namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

bool is_ip_literal(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;
  return std::all_of(host.begin(), host.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; });
}

void send(httplib::Response& res, const RestReply& reply) {
  res.status = reply.status;
  res.set_header("Cache-Control", "no-cache");
  if (reply.status != 204) res.set_content(reply.body, kJson);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The request path as sent, percent-decoded by RFC 3986 alone: only "%" with two hex digits is
// an escape, and "+" stays "+". httplib's own decoding also reads "%uXXXX", which would let a
// second spelling reach the same key; a "%" that is no escape stays itself.
std::string decoded_path(const httplib::Request& req) {
  if (req.target.empty()) return req.path;
  const std::string_view raw = std::string_view(req.target).substr(0, req.target.find('?'));
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 2 < raw.size()) {
      const int hi = hex_digit(raw[i + 1]);
      const int lo = hex_digit(raw[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += raw[i];
  }
  return out;
}

std::string status_text(int status) {
  switch (status) {
    case 400: return "Bad request";
    case 404: return "Not found";
    case 405: return "Method Not Allowed";
    case 414: return "Request URI too long";
    case 500: return "Internal error";
    default: return "HTTP error " + std::to_string(status);
  }
}

}  // namespace

struct HttpServer::Impl {
  std::vector<std::pair<std::string, RestService*>> databases;
  HttpSettings settings;
  std::unique_ptr<httplib::SSLServer> server;

  RestService* select(const httplib::Request& req, std::string& name) const {
    if (databases.size() == 1) return databases.front().second;
    if (req.has_param("ns")) {
      name = req.get_param_value("ns");
    } else {
      std::string host = req.get_header_value("Host");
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

  void answer(const httplib::Request& req, httplib::Response& res, std::string_view body,
              bool too_large) {
    std::string name;
    RestService* service = select(req, name);
    if (!service) {
      send(res, error_reply(404, "Firebase error. Please ensure that you spelled the name of your "
                                 "database correctly: no database \"" + name + "\" here."));
      return;
    }
    const std::string path = decoded_path(req);
    RestRequest request;
    request.method = req.method;
    request.path = path;
    request.shallow = req.has_param("shallow") && req.get_param_value("shallow") == "true";
    request.silent = req.has_param("print") && req.get_param_value("print") == "silent";
    request.body = body;
    request.body_too_large = too_large;
    send(res, service->handle(request));
  }

  // Reads the body up to the limit; a longer one is refused and its connection closed, since the
  // rest of it was never read.
  void answer_with_body(const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) {
    std::string body;
    bool over = false;
    // Two lengths leave it open where this request ends and the next begins: refuse both, as a
    // proxy in front of the server might have read the other one.
    if (req.get_header_value_count("Content-Length") > 1) {
      send(res, error_reply(400, "The request has more than one Content-Length."));
      res.set_header("Connection", "close");
      return;
    }
    // Without Content-Length or chunked coding a request has no body (RFC 9112 6.3); waiting for
    // the client to close would only stall it.
    const std::string coding = req.get_header_value("Transfer-Encoding");
    if (!req.has_header("Content-Length") && coding.find("chunked") == std::string::npos) {
      answer(req, res, body, false);
      return;
    }
    const bool read = reader([&](const char* data, std::size_t size) {
      if (body.size() + size > settings.max_body) {
        over = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    if (!read) {
      // 413: httplib skipped a body whose Content-Length was over the limit; the stream is intact.
      const bool skipped = res.status == 413;
      res.status = -1;
      if (!skipped) res.set_header("Connection", "close");
      if (!over && !skipped) {
        // Nothing arrived at all: a missing body, answered as such by the service.
        if (body.empty()) {
          answer(req, res, body, false);
          return;
        }
        send(res, error_reply(400, "The request body could not be read."));
        return;
      }
      over = true;
    }
    answer(req, res, body, over);
  }
};

HttpServer::HttpServer(std::vector<std::pair<std::string, RestService*>> databases,
                       HttpSettings settings)
    : impl_(std::make_unique<Impl>()) {
  impl_->databases = std::move(databases);
  impl_->settings = std::move(settings);
  const auto cert = impl_->settings.cert;
  const auto key = impl_->settings.key;
  std::string tls_error;
  impl_->server = std::make_unique<httplib::SSLServer>([&](SSL_CTX& ctx) {
    SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(&ctx, cert.c_str()) != 1) {
      tls_error = "cannot use the certificate " + cert.string();
      return false;
    }
    if (SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(&ctx) != 1) {
      tls_error = "cannot use the private key " + key.string() + " with " + cert.string();
      return false;
    }
    return true;
  });
  if (!impl_->server->is_valid()) {
    throw std::runtime_error(tls_error.empty() ? "cannot set up TLS" : tls_error);
  }

  auto& s = *impl_->server;
  const int threads = std::max(2, impl_->settings.threads);
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  s.set_tcp_nodelay(true);
  s.set_keep_alive_max_count(100000);
  s.set_keep_alive_timeout(5);
  s.set_read_timeout(10);
  s.set_write_timeout(10);
  s.set_payload_max_length(impl_->settings.max_body);

  Impl* impl = impl_.get();
  s.set_expect_100_continue_handler([impl](const httplib::Request& req, httplib::Response& res) {
    if (req.has_header("Content-Length") &&
        req.get_header_value<uint64_t>("Content-Length") > impl->settings.max_body) {
      send(res, error_reply(400, "Data too large; the limit is " +
                                     std::to_string(impl->settings.max_body) + " bytes."));
      res.set_header("Connection", "close");
      return 400;
    }
    return 100;
  });

  const auto no_body = [impl](const httplib::Request& req, httplib::Response& res) {
    impl->answer(req, res, {}, false);
  };
  const auto with_body = [impl](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
    impl->answer_with_body(req, res, reader);
  };
  s.Get(".*", no_body);
  s.Delete(".*", no_body);
  s.Delete(".*", with_body);
  s.Put(".*", with_body);
  s.Patch(".*", with_body);
  s.Post(".*", with_body);
  s.Options(".*", [](const httplib::Request&, httplib::Response& res) {
    send(res, error_reply(405, "Method Not Allowed"));
  });

  // Whatever httplib answers by itself (a broken request line, a body over the limit) still gets
  // the usual error body.
  s.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& res) {
        if (res.status == 413) res.status = 400;
        if (res.body.empty()) {
          send(res, error_reply(res.status, status_text(res.status)));
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
    std::string what = "unknown";
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
    }
    send(res, error_reply(500, "Internal error: " + what));
  });
}

HttpServer::~HttpServer() = default;

int HttpServer::bind() {
  auto& s = *impl_->server;
  const std::string& host = impl_->settings.host;
  if (impl_->settings.port == 0) {
    const int port = s.bind_to_any_port(host);
    if (port < 0) throw std::runtime_error("cannot listen on " + host);
    return port;
  }
  if (!s.bind_to_port(host, impl_->settings.port)) {
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(impl_->settings.port) +
                             " (in use, or not an address of this host)");
  }
  return impl_->settings.port;
}

void HttpServer::run() { impl_->server->listen_after_bind(); }

void HttpServer::stop() { impl_->server->stop(); }

}  // namespace gearyard::db
