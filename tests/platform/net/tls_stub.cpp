/*
 * Runs a TLS server on one background thread that handles one connection at a time: handshake,
 * request head, optional delay, the stored answer, close. The constructor prepares the context,
 * socket and port before it starts the thread, and the destructor stops the thread before it
 * releases them. The answer text is shared with the caller's thread under a mutex.
 */
#include "tests/platform/net/tls_stub.h"

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "server/certs.h"

namespace gy::net {

TlsStub::TlsStub(const std::filesystem::path& dir) {
  // This setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);  // the client may hang up in the middle of a long answer
  const auto files = gearyard::db::ensure_local_certificates(dir, {});
  ca_ = files.ca;
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, files.cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, files.key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("stub TLS context");
  ctx_ = ctx;
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_fd_, 16) != 0)
    throw std::runtime_error("stub listen");
  // The port was left at zero, so the system picked a free one; it is read back here.
  socklen_t len = sizeof a;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TlsStub::~TlsStub() {
  stop_ = true;
  // The loop uses the socket and the context, so both must outlive it.
  if (thread_.joinable()) thread_.join();
  close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void TlsStub::answer(std::string bytes) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(bytes);
}

void TlsStub::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Wakes every 50 ms to look at the stop flag.
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      // Reads the head (a GET has no body), then answers and closes.
      std::string head;
      char buf[4096];
      // The blank line may be split between two reads, so the whole head is searched each time.
      while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, n);
      }
      ++requests_;
      // Waits in steps of 10 ms, so a delay of 25 takes three steps, about 30 ms.
      for (int waited = 0; waited < delay_ms_ && !stop_; waited += 10) usleep(10000);
      std::string out;
      {
        // Copies the answer so that the lock isn't held during a slow write.
        std::lock_guard lock(mutex_);
        out = answer_;
      }
      size_t sent = 0;
      while (sent < out.size() && !stop_) {
        // Pieces of at most 64 KiB let a long answer stop early.
        const int n = SSL_write(ssl, out.data() + sent, static_cast<int>(std::min<size_t>(out.size() - sent, 65536)));
        if (n <= 0) break;
        sent += n;
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  }
}

}  // namespace gy::net
