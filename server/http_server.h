#pragma once
// HTTPS front of the REST service. Every request is a path of the tree; nothing else is served.
// With several databases, a request picks one by the query parameter ns=NAME or, failing that,
// by the first label of its Host header (name.example:9443 -> "name"); a host given as an IP
// address or "localhost" without ns gets the first database. One database answers everything.
//
// Connections cost no thread while they wait: a few I/O threads serve every socket, and the
// store's work runs on a pool of workers. Each phase of a connection has a total deadline (TLS
// handshake, request head, body, answer), each client address a limit of open connections, and
// everything a client makes the server hold counts against the memory budget.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/memory_budget.h"
#include "server/rest.h"

namespace gearyard::db {

struct HttpSettings {
  std::string host = "127.0.0.1";  // address to listen on
  int port = 9443;                 // 0: any free port
  std::filesystem::path cert;      // PEM certificate chain
  std::filesystem::path key;       // PEM private key
  std::size_t max_body = 16 * 1024 * 1024;  // [Units: bytes]
  int threads = 32;                // workers that run requests against the store
  int io_threads = 0;              // 0: one per core, at most 8
  int max_per_address = 64;        // open connections from one client address
  int max_connections = 10000;     // open connections in all
  std::chrono::milliseconds handshake_timeout{10000};  // TLS handshake, total
  std::chrono::milliseconds idle_timeout{5000};        // keep-alive wait for the next request
  std::chrono::milliseconds head_timeout{10000};       // request line and headers, total
  std::chrono::milliseconds body_timeout{20000};       // body, total, plus the time at min_rate
  std::size_t min_rate = 256 * 1024;                   // [Units: bytes per second]
  MemoryBudget* budget = nullptr;  // none: unbounded
};

class HttpServer {
 public:
  HttpServer(std::vector<std::pair<std::string, RestService*>> databases, HttpSettings settings);
  ~HttpServer();

  // Binds the listening socket; returns the port. Throws std::runtime_error.
  int bind();
  // Serves until stop() is called from another thread.
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gearyard::db
