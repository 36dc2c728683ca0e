#pragma once
// A real NTP server for tests: chronyd started as a child process on a free loopback UDP port,
// with a configuration of its own in a temporary folder. It never touches the system clock (-x),
// runs without root (-U) and, when the test runs as root, keeps root rather than switching to
// the package's user (whose rights on the temporary folder are unknown).
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/ntp.h"

namespace gy::test_support {

class TimeServer {
 public:
  TimeServer() {
    dir_ = std::filesystem::temp_directory_path() / ("gy-chrony-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(counter()++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const std::string bin = chronyd();
    // A port taken by someone else between the probe and chronyd's bind: try another.
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
      port_ = free_udp_port();
      write_config();
      start(bin);
      if (!wait_ready()) stop();
    }
    if (pid_ < 0) throw std::runtime_error("chronyd did not answer on loopback; its log:\n" + log());
  }
  ~TimeServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TimeServer(const TimeServer&) = delete;
  TimeServer& operator=(const TimeServer&) = delete;

  uint16_t port() const { return port_; }
  NtpServer server() const { return {"127.0.0.1", port_}; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string log() const {
    std::ifstream in(dir_ / "chronyd.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // A port nothing listens on, for the fallback cases.
  static uint16_t free_udp_port() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (fd >= 0) ::close(fd);
      throw std::runtime_error("no free UDP port");
    }
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  static std::string chronyd() {
    for (const char* p : {"/usr/sbin/chronyd", "/sbin/chronyd", "/usr/local/sbin/chronyd"})
      if (::access(p, X_OK) == 0) return p;
    throw std::runtime_error("chronyd not found: install the package chrony (tools/debian-packages.txt)");
  }
  void write_config() {
    std::ofstream c(dir_ / "chrony.conf", std::ios::trunc);
    c << "port " << port_ << "\n"
      << "bindaddress 127.0.0.1\n"
      << "allow 127.0.0.1\n"
      << "local stratum 8\n"      // serve the local clock with no sources of its own
      << "cmdport 0\n"            // no command socket over UDP...
      << "bindcmdaddress /\n"     // ...nor in /run
      << "pidfile " << (dir_ / "chronyd.pid").string() << "\n";
  }
  void start(const std::string& bin) {
    std::vector<std::string> args = {bin, "-d", "-x", "-U", "-f", (dir_ / "chrony.conf").string()};
    if (::geteuid() == 0) args.insert(args.end(), {"-u", "root"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log_file = (dir_ / "chronyd.log").string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
      const int fd = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) {
        ::dup2(fd, STDOUT_FILENO);
        ::dup2(fd, STDERR_FILENO);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  bool wait_ready() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (query_ntp(server(), std::chrono::milliseconds(200)).ok) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void stop() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace gy::test_support
