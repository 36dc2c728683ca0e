#pragma once
// The server's own TLS set-up: a private certificate authority made once per data folder, and a
// server certificate signed by it for the names the clients connect to. Players trust the CA file
// (ca.pem); the server certificate may then be re-issued at will without them noticing.
#include <filesystem>
#include <string>
#include <vector>

namespace gearyard::db {

struct TlsFiles {
  std::filesystem::path ca;    // hand this one to the players
  std::filesystem::path cert;  // server certificate (PEM)
  std::filesystem::path key;   // its private key (PEM, mode 0600)
};

struct CertificateReport {
  bool made_ca = false;
  bool issued_server = false;
  std::vector<std::string> notes;  // what was repaired or replaced, for the log
};

// Makes what is missing in `folder`: ca.pem + ca-key.pem, server.pem + server-key.pem. The server
// certificate names localhost, 127.0.0.1, ::1 and every entry of `names` (host names or IP
// addresses); it is issued again when it lacks one of them, expires within 30 days or was not
// signed by the folder's CA. Private keys are written with mode 0600. Throws std::runtime_error.
TlsFiles ensure_local_certificates(const std::filesystem::path& folder,
                                   const std::vector<std::string>& names,
                                   CertificateReport* report = nullptr);

// Addresses of this host's interfaces, for a server that listens on all of them.
std::vector<std::string> local_addresses();

}  // namespace gearyard::db
