/*
 * Runs the database binary as a child process and talks to it over HTTPS, so that tests see it
 * only from outside. DbServer starts the binary on a port the kernel picks and learns the address
 * from the line the server prints; Client, raw_exchange and SslContext then take host or CA from
 * that object, so it must be started first. Client sends well-formed requests through curl, while
 * raw_exchange and TlsConnection carry bytes exactly as given. Processes, descriptors and
 * temporary directories are released by destructors.
 */
#include "db_testkit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace gearyard::dbtest {
namespace fs = std::filesystem;

namespace {

// Built during static initialisation, before tests start threads that each create a curl handle.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};
const CurlGlobal curl_global;

// The pointers borrow from bin and args, so both must outlive the execv call; the closing nullptr
// is the end mark execv needs.
std::vector<char*> argv_of(const std::string& bin, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(bin.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Starts the binary with stdout (and stderr when `both`) into a pipe; returns the pid.
pid_t spawn(const std::vector<std::string>& args, int& read_fd, bool both, const fs::path& err_file) {
  int fds[2];
  // Close-on-exec drops both original ends in the child at execv; the copies made by dup2 do not
  // carry the flag and stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::string bin = db_binary().string();
  auto argv = argv_of(bin, args);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
    dup2(fds[1], STDOUT_FILENO);
    if (both) {
      dup2(fds[1], STDERR_FILENO);
    } else {
      const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
    }
    execv(bin.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and static destructors
    // inherited from the test process.
    _exit(127);
  }
  // While the parent held a write end, reading would never reach end of file, even after the child
  // exits.
  close(fds[1]);
  read_fd = fds[0];
  return pid;
}

// Any returned count other than size * n makes curl abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

fs::path db_binary() {
  if (const char* env = std::getenv("GEARYARD_DB_BIN")) return env;
  return GEARYARD_DB_BIN;
}

// mkdtemp replaces the X's inside pattern itself, so afterwards pattern holds the real directory
// name.
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/gearyard-db-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The output is drained before waitpid: a child that fills the pipe would otherwise block and
// never exit. A death by signal is reported as 128 plus its number, so SIGKILL (9) gives 137.
CommandResult run_db(const std::vector<std::string>& args) {
  int fd = -1;
  const pid_t pid = spawn(args, fd, /*both=*/true, {});
  CommandResult result;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

DbServer::DbServer(fs::path data_dir, std::vector<std::string> extra)
    : data_dir_(std::move(data_dir)), extra_(std::move(extra)) {
  start();
}

DbServer::~DbServer() {
  if (pid_ > 0) stop();
}

void DbServer::start() {
  std::vector<std::string> args = {"--data-dir", data_dir_.string(), "--listen", "127.0.0.1:0"};
  args.insert(args.end(), extra_.begin(), extra_.end());
  // The tree's own behaviour is tested on any path; the game's rules have their own tests.
  if (std::find(extra_.begin(), extra_.end(), "--rules") == extra_.end()) {
    args.insert(args.end(), {"--rules", GEARYARD_DB_OPEN_RULES});
  }
  args.push_back("serve");
  // The child opens server.log in this directory, so it must exist before spawn.
  fs::create_directories(data_dir_);
  pid_ = spawn(args, out_fd_, /*both=*/false, data_dir_ / "server.log");

  // The server prints "... serving https://HOST:PORT (...)" once it listens.
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out_fd_, POLLIN, 0};
    // The short wait lets the loop look at the deadline again even when the server prints nothing.
    if (poll(&p, 1, 100) > 0) {
      char buf[1024];
      const ssize_t n = read(out_fd_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      const auto at = out.find("serving https://");
      if (at != std::string::npos) {
        const auto end = out.find(' ', at + 16);
        if (end != std::string::npos) {
          host_ = out.substr(at + 16, end - at - 16);
          return;
        }
      }
    }
  }
  // When the constructor throws, the destructor does not run, so the child must be killed and
  // reaped here.
  kill9();
  throw std::runtime_error("gearyard-db did not start: " + out);
}

// Resetting pid_ and out_fd_ to -1 turns a later stop, kill9 or destructor into a no-op and leaves
// the object ready for another start.
void DbServer::wait_exit() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

void DbServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  wait_exit();
}

void DbServer::kill9() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  wait_exit();
}

Client::Client(const DbServer& server) : Client(server.host(), server.ca()) {}

Client::Client(std::string host, fs::path ca) : host_(std::move(host)), ca_(ca.string()) {
  curl_ = curl_easy_init();
  if (!curl_) throw std::runtime_error("curl_easy_init failed");
  headers_ = curl_slist_append(headers_, "Content-Type: application/json");
  // An empty value removes the header, so curl does not announce larger bodies with "Expect:
  // 100-continue" and wait for an answer.
  headers_ = curl_slist_append(headers_, "Expect:");
}

Client::~Client() {
  curl_slist_free_all(headers_);
  curl_easy_cleanup(curl_);
}

// The handle is reused, which lets curl keep the connection, but options persist too, so each call
// sets them again. An HTTP status such as 400 is a normal reply; only a failed transfer fills
// reply.error.
Reply Client::request(const std::string& method, const std::string& path, const std::string* body) {
  Reply reply;
  const std::string url = "https://" + host_ + path;
  CURL* c = curl_;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_CAINFO, ca_.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  if (body) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl keeps only this pointer, so body must stay alive until curl_easy_perform returns.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  // This replaces just the method word: a PUT with a body is a POST underneath, a DELETE without
  // one a GET. nullptr clears the word left by the previous request.
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method == "GET" ? nullptr : method.c_str());
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(c);
  // The buffer lives on this stack frame, so the reused handle must let go of it before returning.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  if (rc != CURLE_OK) {
    reply.error = error[0] ? error : curl_easy_strerror(rc);
    return reply;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

// Binding to source with port 0 fixes the client address while the kernel picks the port. The
// caller owns the returned descriptor; -1 means failure.
int connect_from(const std::string& source, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// poll also wakes for data, so recv decides: 0 or an error means closed, while a received byte is
// consumed and gives false.
bool closed_within(int fd, std::chrono::milliseconds time) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(time.count())) <= 0) return false;
  char c;
  return recv(fd, &c, 1, 0) <= 0;
}

SslContext::SslContext(const DbServer& server) : ctx(SSL_CTX_new(TLS_client_method())) {
  // Writing to a connection the server has closed would otherwise kill the whole test process.
  signal(SIGPIPE, SIG_IGN);
  SSL_CTX_load_verify_locations(ctx, server.ca().c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
}

SslContext::~SslContext() { SSL_CTX_free(ctx); }

TlsConnection::TlsConnection(SSL_CTX* ctx, const std::string& source, int port) {
  fd_ = connect_from(source, port);
  if (fd_ < 0) return;
  ssl_ = SSL_new(ctx);
  SSL_set_fd(ssl_, fd_);
  if (SSL_connect(ssl_) != 1) {
    // ssl_ stays null after a failed handshake, which makes write_bytes return false; the
    // destructor still closes fd_.
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
}

TlsConnection::~TlsConnection() {
  if (ssl_) SSL_free(ssl_);
  if (fd_ >= 0) close(fd_);
}

bool TlsConnection::write_bytes(const std::string& bytes) {
  return ssl_ && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

std::string raw_exchange(const DbServer& server, const std::string& bytes) {
  CURL* c = curl_easy_init();
  if (!c) throw std::runtime_error("curl_easy_init failed");
  const std::string url = "https://" + server.host() + "/";
  const std::string ca = server.ca().string();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  // curl stops after the TCP and TLS handshakes, so the bytes go out without curl building or
  // correcting a request.
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  std::string answer;
  if (curl_easy_perform(c) == CURLE_OK) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::size_t sent = 0;
    while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
      std::size_t n = 0;
      const CURLcode rc = curl_easy_send(c, bytes.data() + sent, bytes.size() - sent, &n);
      if (rc == CURLE_AGAIN) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else if (rc != CURLE_OK) break;
      // n is 0 after CURLE_AGAIN, so the same bytes are tried again.
      sent += n;
    }
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      std::size_t n = 0;
      const CURLcode rc = curl_easy_recv(c, buf, sizeof buf, &n);
      if (rc == CURLE_AGAIN) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      // n == 0 means the server closed the connection. If it stays open, reading goes on until the
      // deadline shared with sending.
      if (rc != CURLE_OK || n == 0) break;
      answer.append(buf, n);
    }
  }
  curl_easy_cleanup(c);
  return answer;
}

}  // namespace gearyard::dbtest
