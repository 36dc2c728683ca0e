#pragma once
// HTTPS front of the REST service. Every request is a path of the tree; nothing else is served.
// With several databases, a request picks one by the query parameter ns=NAME or, failing that,
// by the first label of its Host header (name.example:9443 -> "name"); a host given as an IP
// address or "localhost" without ns gets the first database. One database answers everything.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/rest.h"

namespace gearyard::db {

struct HttpSettings {
  std::string host = "127.0.0.1";  // address to listen on
  int port = 9443;                 // 0: any free port
  std::filesystem::path cert;      // PEM certificate chain
  std::filesystem::path key;       // PEM private key
  std::size_t max_body = 16 * 1024 * 1024;  // [Units: bytes]
  int threads = 32;                // connections served at once (each keep-alive holds one)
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
