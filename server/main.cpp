// gearyard-db: the shared machine database for offline play, a LAN group and the tests. It answers
// the same REST requests as the hosted service, over HTTPS, from a SQLite file in its data folder.
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/admin.h"
#include "server/atomic_file.h"
#include "server/certs.h"
#include "server/http_server.h"
#include "server/rest.h"
#include "server/rules.h"
#include "server/store.h"

namespace fs = std::filesystem;
using namespace gearyard::db;

namespace {

constexpr const char* kDefaultDatabase = "gearyard";
constexpr int kDefaultPort = 9443;

// The defaults quoted in this text (9443, 16777216, 32, 256, 64) are plain characters, not derived
// from Options, so a change there has to be repeated here.
const char* const kHelp = R"(gearyard-db: the shared machine database of Gearyard, served over HTTPS.

Usage: gearyard-db [OPTIONS] [COMMAND [ARGS]]

Commands:
  serve                  serve the database (the default command)
  ban add DEVICE_ID      forbid a device to publish
  ban remove DEVICE_ID   allow it again
  ban list               print the banned device ids
  import FOLDER          publish every NAME.rgm of FOLDER with its NAME.jpg, as the game
                         publishes (listing record, picture, machine); names already listed are
                         left alone unless --replace
  export FILE.json       write the whole tree to FILE.json
  restore FILE.json      replace the whole tree with the content of FILE.json

Options:
  --data-dir DIR         where the databases, certificates and log live
                         (default $XDG_DATA_HOME/gearyard-db, else ~/.local/share/gearyard-db)
  --db NAME              a database to serve; repeat it to serve several (default "gearyard").
                         With several, a request picks one by ?ns=NAME or by the first label of
                         its host (NAME.example.lan:9443); unknown names answer 404. The other
                         commands work on the first one given.
  --listen ADDR:PORT     address to serve on (default 127.0.0.1:9443; port 0 takes a free port;
                         [::1]:9443 for IPv6)
  --cert FILE --key FILE serve with this certificate and key instead of the generated ones
  --san NAME             one more host name or address for the generated certificate
                         (repeatable)
  --rules FILE           serve with the access rules of FILE (the hosted service's rules
                         language) instead of the built-in ones, which allow exactly what the
                         game does: listing, reading a machine and its picture, publishing a
                         machine under a new name, voting. The ban list stays read-only for
                         requests whatever the rules say.
  --max-body BYTES       largest request body (default 16777216)
  --sync full|normal     full (default): a commit survives a power cut; normal: it survives a
                         killed server or a crash of the program, not a power cut, and writes
                         are faster
  --threads N            requests worked on at once (default 32); waiting connections take
                         no thread
  --memory-budget MB     memory the server may spend on clients (default 256); what would
                         exceed it is answered 503 with Retry-After
  --max-per-address N    open connections from one client address (default 64)
  --creator NAME         import: the creator name of the listing records (default "gearyard")
  --replace              import: publish again machines whose name is already listed
  --help                 this text

On first start the server makes a private certificate authority (DATA_DIR/ca.pem) and a server
certificate signed by it for localhost, 127.0.0.1, ::1 and the listen address, and prints where
the CA file is. Clients verify the server with that CA file; nothing else is needed.

Running it for a group of players on one host:
  1. Serve on an address the others reach, and open that port in the host's firewall:
       gearyard-db --listen 192.168.1.20:9443     (one LAN address)
       gearyard-db --listen 0.0.0.0:9443          (every address of this host)
     The server certificate names the listen address (for 0.0.0.0, every address of the host)
     and every --san NAME; it is issued again when these change, by the same CA.
  2. Hand out DATA_DIR/ca.pem (it is public; never hand out ca-key.pem).
  3. In each game, set the database host to HOST:PORT (e.g. 192.168.1.20:9443) and the CA file
     to the copy of ca.pem.
  4. Keep a new player's shared list from being empty: gearyard-db import FOLDER.
     Ban a device: gearyard-db ban add DEVICE_ID. Back up: gearyard-db export FILE.json.
  The administrator commands work on the data folder directly, also while the server runs.
  A group that outgrows one host points the host setting at the hosted service instead.
)";

// The parsed command line. The initial values are what a bare "gearyard-db" runs with; the data
// folder, certificate, key and rules stay empty until given, so that run_serve and
// prepare_data_dir can tell "not given" from a value.
struct Options {
  std::string command = "serve";
  std::vector<std::string> args;
  std::optional<fs::path> data_dir;
  std::vector<std::string> databases;
  std::string listen_host = "127.0.0.1";
  int port = kDefaultPort;
  std::optional<fs::path> cert, key;
  std::vector<std::string> sans;
  std::size_t max_body = 16 * 1024 * 1024;
  Sync sync = Sync::kFull;
  int threads = 32;
  std::optional<fs::path> rules;
  std::size_t memory_budget_mb = 256;
  int max_per_address = 64;
  ImportOptions import;
};

// A mistake in the command line; main ends with status 2 for it and with 1 for other failures.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A name becomes both a file name in the data folder and a host label that requests are matched
// against. Hence no dots, slashes or capitals, no leading dash, and at most 63 characters, the
// limit of a DNS label.
bool valid_database_name(const std::string& name) {
  if (name.empty() || name.size() > 63 || name.front() == '-') return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::size_t parse_size(const std::string& text, const char* option) {
  try {
    std::size_t used = 0;
    const unsigned long long v = std::stoull(text, &used);
    // stoull stops at the first character it cannot use, so "10k" gives 10 with used == 2 and is
    // refused by the length test. The throw lands in the handler below, which gives zero, trailing
    // text and out-of-range numbers the same message.
    if (used != text.size() || v == 0) throw std::invalid_argument("");
    return static_cast<std::size_t>(v);
  } catch (const std::exception&) {
    throw UsageError(std::string(option) + " needs a positive number, not \"" + text + "\"");
  }
}

// Splits at the bracket form first, since an IPv6 address has colons of its own: "[::1]:9443"
// gives host "::1" and port "9443". Without brackets the last colon divides host and port. The
// options are changed only once both parts have been accepted.
void parse_listen(const std::string& text, Options& o) {
  std::string host;
  std::string port;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw UsageError("--listen needs ADDR:PORT or [IPV6]:PORT");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) throw UsageError("--listen needs ADDR:PORT");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (host.empty()) host = "127.0.0.1";
  std::size_t used = 0;
  int value = -1;
  try {
    value = std::stoi(port, &used);
  } catch (const std::exception&) {
  }
  // When stoi throws, value is still -1, so an empty or non-numeric port fails here too. The
  // length test catches trailing text such as "9443x"; port 0 passes and is settled by bind().
  if (used != port.size() || value < 0 || value > 65535) throw UsageError("bad port in --listen: " + port);
  o.listen_host = host;
  o.port = value;
}

// Options and positional words may be mixed: "ban --db lan add ID" gives the command "ban" with
// the arguments "add" and "ID". A repeated option overwrites the earlier value, except --db and
// --san, which collect.
Options parse(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it again
    // as an option. The argument is taken even when it starts with a dash.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      // Returns at once, so what follows --help is not looked at and the checks after the loop do
      // not run.
      o.command = "help";
      return o;
    } else if (a == "--data-dir") {
      o.data_dir = fs::path(value());
    } else if (a == "--db") {
      const std::string name = value();
      if (!valid_database_name(name)) throw UsageError("database names are a-z, 0-9 and -: " + name);
      o.databases.push_back(name);
    } else if (a == "--listen") {
      parse_listen(value(), o);
    } else if (a == "--cert") {
      o.cert = fs::path(value());
    } else if (a == "--key") {
      o.key = fs::path(value());
    } else if (a == "--san") {
      o.sans.push_back(value());
    } else if (a == "--rules") {
      o.rules = fs::path(value());
    } else if (a == "--max-body") {
      o.max_body = parse_size(value(), "--max-body");
    } else if (a == "--sync") {
      const std::string v = value();
      if (v == "full") o.sync = Sync::kFull;
      else if (v == "normal") o.sync = Sync::kNormal;
      else throw UsageError("--sync is full or normal");
    } else if (a == "--threads") {
      // The cap is applied while the number is still a size_t; casting first could turn a huge
      // value into a negative int.
      o.threads = static_cast<int>(std::min<std::size_t>(parse_size(value(), "--threads"), 1024));
    } else if (a == "--memory-budget") {
      // At most 1048576 MB, so that the later shift by 20 bits into bytes gives 2^40 at most and
      // fits a 64-bit size_t.
      o.memory_budget_mb = std::min<std::size_t>(parse_size(value(), "--memory-budget"), 1u << 20);
    } else if (a == "--max-per-address") {
      o.max_per_address = static_cast<int>(std::min<std::size_t>(parse_size(value(), "--max-per-address"), 100000));
    } else if (a == "--creator") {
      o.import.creator = value();
    } else if (a == "--replace") {
      o.import.replace = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (!positional.empty()) {
    o.command = positional.front();
    o.args.assign(positional.begin() + 1, positional.end());
  }
  // From here on the list is never empty; the single-database commands rely on that when they call
  // front().
  if (o.databases.empty()) o.databases.push_back(kDefaultDatabase);
  if (o.cert.has_value() != o.key.has_value()) throw UsageError("--cert and --key go together");
  return o;
}

// A relative XDG_DATA_HOME is passed over, as the XDG base directory specification asks, and HOME
// is used instead. With neither, the user has to name a folder.
fs::path default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    return fs::path(xdg) / "gearyard-db";
  }
  if (const char* home = std::getenv("HOME"); home && home[0]) {
    return fs::path(home) / ".local" / "share" / "gearyard-db";
  }
  throw UsageError("no HOME; name a data folder with --data-dir");
}

fs::path prepare_data_dir(const Options& o) {
  fs::path dir = o.data_dir ? *o.data_dir : default_data_dir();
  // These commands must leave no folder behind when there is nothing to read; open_existing then
  // reports the missing database.
  const bool reads_only = o.command == "export" || (o.command == "ban" && !o.args.empty() && o.args[0] == "list");
  if (!fs::exists(dir) && !reads_only) {
    fs::create_directories(dir);
    // Only a folder made here gets this mode; an existing one keeps the permissions its owner
    // chose.
    chmod(dir.c_str(), 0700);  // it holds private keys
  }
  // Absolute, because paths built from it are printed and written to serve.info, where readers may
  // have another working directory.
  return fs::absolute(dir);
}

fs::path database_file(const fs::path& dir, const std::string& name) {
  return dir / (name + ".sqlite3");
}

// n counts the words after the command, so "ban list" needs 1 and "ban add ID" needs 2.
void need_args(const Options& o, std::size_t n, const char* usage) {
  if (o.args.size() != n) throw UsageError(std::string("usage: gearyard-db ") + usage);
}

// Admin commands that only read must not make an empty database where none was.
std::unique_ptr<Store> open_existing(const fs::path& dir, const Options& o) {
  const fs::path file = database_file(dir, o.databases.front());
  if (!fs::exists(file)) throw std::runtime_error("no database at " + file.string());
  return std::make_unique<Store>(file, o.sync);
}

// Works on the first database given. Listing goes through open_existing, while add and remove open
// the store directly and so may come before the first serve.
int run_ban(const fs::path& dir, const Options& o) {
  if (o.args.empty()) throw UsageError("usage: gearyard-db ban add|remove|list [DEVICE_ID]");
  const std::string& what = o.args[0];
  if (what == "list") {
    need_args(o, 1, "ban list");
    for (const auto& id : ban_list(*open_existing(dir, o))) std::cout << id << '\n';
    return 0;
  }
  need_args(o, 2, "ban add|remove DEVICE_ID");
  Store store(database_file(dir, o.databases.front()), o.sync);
  if (what == "add") {
    ban_add(store, o.args[1]);
    std::cout << "banned " << o.args[1] << '\n';
  } else if (what == "remove") {
    // Removing an id that was not banned is reported but still ends with status 0, so scripts can
    // repeat the command.
    std::cout << (ban_remove(store, o.args[1]) ? "unbanned " : "was not banned: ") << o.args[1] << '\n';
  } else {
    throw UsageError("usage: gearyard-db ban add|remove|list [DEVICE_ID]");
  }
  return 0;
}

// Skipped machines do not make the command fail: their reasons go to stderr, the published names
// and the totals to stdout, and the status is 0 unless something throws.
int run_import(const fs::path& dir, const Options& o) {
  need_args(o, 1, "import FOLDER");
  Store store(database_file(dir, o.databases.front()), o.sync);
  const ImportReport report = import_folder(store, o.args[0], o.import);
  for (const auto& name : report.published) std::cout << "published " << name << '\n';
  for (const auto& why : report.skipped) std::cerr << "skipped " << why << '\n';
  std::cout << report.published.size() << " published, " << report.skipped.size() << " skipped\n";
  return 0;
}

// --- serve -------------------------------------------------------------------------------------

bool is_wildcard(const std::string& host) { return host == "0.0.0.0" || host == "::" || host.empty(); }

std::string host_string(const std::string& host, int port) {
  std::string h = is_wildcard(host) ? "127.0.0.1" : host;
  if (h.find(':') != std::string::npos) h = "[" + h + "]";
  return h + ":" + std::to_string(port);
}

// One server per data folder: the lock lives as long as the process.
int lock_data_dir(const fs::path& dir) {
  const fs::path file = dir / "serve.lock";
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  // LOCK_NB makes a second server fail at once instead of waiting. The kernel drops the lock when
  // the process ends, however it ends, so a leftover serve.lock file blocks nobody. The
  // administrator commands do not take this lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    throw std::runtime_error("another gearyard-db already serves " + dir.string() +
                             " (see serve.info there)");
  }
  return fd;
}

// Sets up in a fixed order: block signals, lock the folder, set the limits, open the databases,
// settle the certificates, bind, announce, serve. The folder is locked before databases or
// certificates in it are touched, and nothing is announced until the socket is bound.
int run_serve(const fs::path& dir, const Options& o) {
  if (!o.args.empty()) throw UsageError("serve takes no arguments");
  // Signals go to one thread that stops the server; the others never see them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // New threads inherit this mask, so it has to be set before any are started; a thread with
  // SIGTERM unblocked could receive it and end the process without the cleanup below. sigwait also
  // needs the signals blocked.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  const int lock = lock_data_dir(dir);

  // Many waiting clients need many descriptors; take what the system allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Few heap arenas: memory freed by one worker is reused by the next instead of kept per thread.
  mallopt(M_ARENA_MAX, 2);
  const std::size_t budget_bytes = o.memory_budget_mb << 20;
  // SQLite's page caches get a quarter of the budget; clients the rest, less what the server
  // itself holds.
  sqlite3_soft_heap_limit64(static_cast<sqlite3_int64>(budget_bytes / 4));
  // With the default 256 MB, SQLite gets 64, 24 are set aside for the server itself and clients
  // get 168. The set-aside part is an eighth of small budgets: 64 MB splits into 16, 8 and 40.
  MemoryBudget budget(budget_bytes - budget_bytes / 4 - std::min<std::size_t>(budget_bytes / 8, 24u << 20));

  // Services refer to stores and routes point to services, so each object sits behind a unique_ptr
  // and keeps its address while the vectors grow. The declaration order matters as well: locals
  // are destroyed in reverse, so the server goes before the services, the services before the
  // stores, and the budget last.
  std::vector<std::unique_ptr<Store>> stores;
  std::vector<std::unique_ptr<RestService>> services;
  std::vector<std::pair<std::string, RestService*>> routes;
  RestSettings rest;
  rest.max_body = o.max_body;
  rest.budget = &budget;
  if (o.rules) {
    const std::string text = read_file(*o.rules, 16u << 20);
    try {
      // Parsed once, before a database is opened, and shared by every service. The file name is
      // put in front of a parse error, since the message otherwise would not say which file it
      // concerns.
      rest.rules = std::make_shared<Rules>(Rules::parse(text));
    } catch (const RulesError& e) {
      throw std::runtime_error(o.rules->string() + ": " + e.what());
    }
  } else {
    // The built-in rules are not owned by this pointer, so its deleter does nothing; the default
    // one would delete an object that was not allocated for it.
    rest.rules = std::shared_ptr<const Rules>(&Rules::game(), [](const Rules*) {});
  }
  for (const auto& name : o.databases) {
    // A name given twice is served once: "--db a --db b --db a" opens a and b. Order is kept, so
    // the first name stays the first route, the one used for requests that come in by IP address
    // or localhost.
    if (std::any_of(routes.begin(), routes.end(), [&](const auto& r) { return r.first == name; })) continue;
    stores.push_back(std::make_unique<Store>(database_file(dir, name), o.sync));
    services.push_back(std::make_unique<RestService>(*stores.back(), rest));
    routes.emplace_back(name, services.back().get());
  }

  HttpSettings http;
  http.host = o.listen_host;
  http.port = o.port;
  http.max_body = o.max_body;
  http.threads = o.threads;
  http.max_per_address = o.max_per_address;
  http.budget = &budget;
  // Stays empty when the user brings a certificate; then no CA file is announced and serve.info
  // has an empty "ca=" line.
  std::optional<fs::path> ca;
  if (o.cert) {
    http.cert = *o.cert;
    http.key = *o.key;
  } else {
    std::vector<std::string> names = o.sans;
    // Clients never connect to a wildcard address itself, so the certificate has to name the
    // addresses of this host instead.
    if (is_wildcard(o.listen_host)) {
      for (auto& a : local_addresses()) names.push_back(a);
    } else {
      names.push_back(o.listen_host);
    }
    CertificateReport report;
    const TlsFiles files = ensure_local_certificates(dir, names, &report);
    for (const auto& note : report.notes) std::cerr << "gearyard-db: " << note << '\n';
    if (report.made_ca) std::cerr << "gearyard-db: made a new certificate authority\n";
    if (report.issued_server) std::cerr << "gearyard-db: issued a server certificate\n";
    http.cert = files.cert;
    http.key = files.key;
    ca = files.ca;
  }

  HttpServer server(routes, http);
  // Only now is the port known when 0 was asked for, so everything printed or written below uses
  // this value, not o.port.
  const int port = server.bind();
  const std::string host = host_string(o.listen_host, port);

  std::string databases;
  for (const auto& r : routes) databases += (databases.empty() ? "" : ", ") + r.first;
  if (ca) std::cout << "gearyard-db: CA file " << ca->string() << '\n';
  // std::endl flushes, so a script reading through a pipe sees the line before run() blocks.
  std::cout << "gearyard-db: serving https://" << host << " (database " << databases << " in "
            << dir.string() << ")" << std::endl;

  // For scripts: where this server is, whom to trust. Removed again on a clean stop.
  const fs::path info = dir / "serve.info";
  std::string text = "pid=" + std::to_string(getpid()) + "\nhost=" + host + "\nca=" +
                     (ca ? ca->string() : std::string()) + "\nlisten=" + o.listen_host + ":" +
                     std::to_string(port) + "\n";
  write_file_atomic(info, text, 0644);

  // Waits for a single signal and then stops the server from outside run(), which blocks the main
  // thread. It uses signals and server by reference, so it must be joined before this function
  // returns.
  std::thread stopper([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    server.stop();
  });
  server.run();
  // run() also returns when listening failed: wake the stopper either way.
  pthread_kill(stopper.native_handle(), SIGTERM);
  // When listening failed, stop() is called here after run() has already returned. After an
  // ordinary stop the extra SIGTERM does no harm, because it is blocked in this process.
  stopper.join();
  std::error_code ignored;
  // The overload with an error code does not throw, so a file that is already gone does not turn a
  // clean stop into a failure.
  fs::remove(info, ignored);
  // Released only after serve.info is gone. The other way round, a new server could take the lock
  // and write its own file, which this one would then delete.
  close(lock);
  std::cout << "gearyard-db: stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Parsing and help come before the data folder is touched, so --help works without HOME and a
    // bad option creates nothing.
    const Options o = parse(argc, argv);
    if (o.command == "help") {
      std::cout << kHelp;
      return 0;
    }
    const fs::path dir = prepare_data_dir(o);
    if (o.command == "serve") return run_serve(dir, o);
    if (o.command == "ban") return run_ban(dir, o);
    if (o.command == "import") return run_import(dir, o);
    if (o.command == "export") {
      need_args(o, 1, "export FILE.json");
      export_tree(*open_existing(dir, o), o.args[0]);
      std::cout << "exported to " << o.args[0] << '\n';
      return 0;
    }
    if (o.command == "restore") {
      need_args(o, 1, "restore FILE.json");
      // Opened directly, not through open_existing: a restore replaces the whole tree, so it needs
      // no earlier database, as on a new host.
      Store store(database_file(dir, o.databases.front()), o.sync);
      restore_tree(store, o.args[0]);
      std::cout << "restored from " << o.args[0] << '\n';
      return 0;
    }
    // Caught just below like other usage errors. That handler has to stand before the
    // std::exception one, from which UsageError derives; otherwise the status would be 1 instead
    // of 2.
    throw UsageError("unknown command " + o.command + " (see --help)");
  } catch (const UsageError& e) {
    std::cerr << "gearyard-db: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "gearyard-db: " << e.what() << '\n';
    return 1;
  }
}
