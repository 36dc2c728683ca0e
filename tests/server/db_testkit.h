#pragma once
// What the server tests and the benchmark share: the real gearyard-db binary started as a child
// process on a free loopback port in a temporary data folder, and a libcurl client that verifies
// the server with the CA file the server made.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <chrono>

namespace gearyard::dbtest {

std::filesystem::path db_binary();

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string out;  // stdout and stderr together
};

// Runs gearyard-db with the arguments and waits for it.
CommandResult run_db(const std::vector<std::string>& args);

class DbServer {
 public:
  // extra: more command-line options, e.g. {"--max-body", "1048576"}. Without "--rules" among
  // them every request is allowed (but for the ban list).
  explicit DbServer(std::filesystem::path data_dir, std::vector<std::string> extra = {});
  ~DbServer();
  DbServer(const DbServer&) = delete;
  DbServer& operator=(const DbServer&) = delete;

  // Starts the server and waits until it listens; the port changes on every start.
  void start();
  void stop();   // SIGTERM, then wait
  void kill9();  // SIGKILL, then wait

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& host() const { return host_; }  // "127.0.0.1:PORT"
  int port() const { return std::stoi(host_.substr(host_.rfind(':') + 1)); }
  std::filesystem::path ca() const { return data_dir_ / "ca.pem"; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  void wait_exit();

  std::filesystem::path data_dir_;
  std::vector<std::string> extra_;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string host_;
};

struct Reply {
  long status = 0;  // 0 when the transport failed
  std::string body;
  std::string error;  // the transport's message
};

// One keep-alive HTTPS connection; not shared between threads.
class Client {
 public:
  explicit Client(const DbServer& server);
  Client(std::string host, std::filesystem::path ca);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // path: everything after the host, e.g. "/OpenBase126/Names.json?shallow=true".
  Reply request(const std::string& method, const std::string& path, const std::string* body = nullptr);
  Reply get(const std::string& path) { return request("GET", path); }
  Reply del(const std::string& path) { return request("DELETE", path); }
  Reply put(const std::string& path, const std::string& body) { return request("PUT", path, &body); }
  Reply patch(const std::string& path, const std::string& body) { return request("PATCH", path, &body); }
  Reply post(const std::string& path, const std::string& body) { return request("POST", path, &body); }

 private:
  std::string host_;
  std::string ca_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// A TCP connection to the server from a chosen loopback address (127.0.0.0/8 is all local), so
// that the clients of one test count as several addresses. -1 when it fails.
int connect_from(const std::string& source, int port);

// True when the server closed the connection within the time.
bool closed_within(int fd, std::chrono::milliseconds time);

// A client TLS context that trusts the server's CA. Ignores SIGPIPE: writes to connections the
// server has cut are what the misbehaving clients below are for.
struct SslContext {
  explicit SslContext(const DbServer& server);
  ~SslContext();
  SslContext(const SslContext&) = delete;
  SslContext& operator=(const SslContext&) = delete;
  SSL_CTX* ctx;
};

// A blocking TLS connection made by hand: for clients that misbehave on purpose.
class TlsConnection {
 public:
  TlsConnection(SSL_CTX* ctx, const std::string& source, int port);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;
  bool ok() const { return ssl_ != nullptr; }
  // Writes the bytes as they are (a request head a piece at a time, for instance).
  bool write_bytes(const std::string& bytes);

 private:
  int fd_ = -1;
  SSL* ssl_ = nullptr;
};

// Sends the bytes as they are over one TLS connection and returns everything the server answers
// until it closes the connection (or 10 s pass): for requests libcurl will not form.
std::string raw_exchange(const DbServer& server, const std::string& bytes);

}  // namespace gearyard::dbtest
