/*
 * Reads and replaces whole files and finds the game's folders. A write goes to a hidden temporary
 * file in the target's folder, is flushed, and only then is renamed over the target, so a reader
 * sees either the old contents or the new. The temporary's name carries the writer's process id,
 * which lets remove_stale_temporaries() tell leftovers of a dead process from files still being
 * written.
 */
#include "platform/storage/files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#ifndef GEARYARD_CONTENT_DIR
#define GEARYARD_CONTENT_DIR ""
#endif

namespace gy {

namespace fs = std::filesystem;

namespace {
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

namespace {

constexpr std::string_view kTempMark = ".tmp";

// The writer's process id of a temporary name ".<name>.tmp<pid>-<n>", or 0 for any other name.
pid_t temporary_owner(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return 0;
  // Searching from the end lets the target's own name contain dashes or the mark. In
  // ".a.tmp1234-7" the dash is at 10 and the mark at 2, so the process id is the text from 6 up to
  // 10: 1234.
  const auto dash = name.rfind('-');
  const auto mark = name.rfind(kTempMark, dash);
  if (dash == std::string::npos || mark == std::string::npos || mark == 0) return 0;
  const auto digits = [&](std::size_t from, std::size_t to) {
    return to > from && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from),
                                    name.begin() + static_cast<std::ptrdiff_t>(to),
                                    [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::size_t pid_at = mark + kTempMark.size();
  // At most nine digits are taken, so the value is at most 999999999 and fits a 32-bit pid_t.
  if (!digits(pid_at, dash) || !digits(dash + 1, name.size()) || dash - pid_at > 9) return 0;
  return static_cast<pid_t>(std::stol(name.substr(pid_at, dash - pid_at)));
}

}  // namespace

int remove_stale_temporaries(const fs::path& dir) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const pid_t owner = temporary_owner(it->path().filename().string());
    if (owner <= 0 || owner == ::getpid()) continue;
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does, under
    // another user. If the id has since been reused, the file simply stays for a later run.
    if (::kill(owner, 0) == 0 || errno == EPERM) continue;  // still writing
    std::error_code ignored;
    if (it->is_regular_file(ignored) && fs::remove(it->path(), ignored)) ++removed;
  }
  return removed;
}

bool write_file_atomic(const fs::path& path, const void* data, size_t size, std::string* error) {
  static std::atomic<unsigned> counter{0};
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The temporary must be in the target's own folder because rename cannot cross file systems. The
  // process id and the counter keep writers at the same moment from sharing a name.
  const fs::path tmp = dir / ("." + path.filename().string() + std::string(kTempMark) +
                              std::to_string(::getpid()) + "-" + std::to_string(counter++));
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    ::unlink(tmp.c_str());
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno_text("cannot create the file"));
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  // write() may take only part of the data, so the loop goes on from where it stopped; a size of 0
  // leaves an empty file.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is built before close(), which could overwrite errno.
      std::string why = errno_text("cannot write the file");
      ::close(fd);
      return fail(why);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must be on disk before the rename; otherwise a power cut could leave the final name
  // on an incomplete file.
  if (::fsync(fd) != 0) {
    std::string why = errno_text("cannot flush the file");
    ::close(fd);
    return fail(why);
  }
  if (::close(fd) != 0) return fail(errno_text("cannot close the file"));
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno_text("cannot replace the file"));
  // Flushing the folder makes the rename itself last through a power cut. The new file is already
  // in place, so a failure here is not reported.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

std::optional<Bytes> read_file(const fs::path& path, size_t limit) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff len = in.tellg();
  // The limit is inclusive: with 256, a file of 256 bytes is read and one of 257 is refused before
  // any memory is taken for it.
  if (len < 0 || static_cast<uint64_t>(len) > limit) return std::nullopt;
  in.seekg(0);
  Bytes out(static_cast<size_t>(len));
  if (len > 0 && !in.read(reinterpret_cast<char*>(out.data()), len)) return std::nullopt;
  return out;
}

std::optional<std::string> read_text_file(const fs::path& path, size_t limit) {
  auto b = read_file(path, limit);
  if (!b) return std::nullopt;
  return std::string(b->begin(), b->end());
}

DataFolder::DataFolder(fs::path root) : root_(std::move(root)) {
  std::error_code ec;
  fs::create_directories(root_, ec);
}

fs::path DataFolder::default_root() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "gearyard";
  if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "gearyard";
  return fs::path(".gearyard");
}

bool DataFolder::ensure_saves() const {
  std::error_code ec;
  fs::create_directories(saves(), ec);
  // create_directories() also returns false when the folder already exists, so the answer comes
  // from looking at the folder afterwards.
  return fs::is_directory(saves(), ec);
}

fs::path Resources::default_root() {
  if (const char* env = std::getenv("GEARYARD_CONTENT"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Climbs from the program's folder and stops short of the file system's root. A program in
    // /usr/bin tries /usr/bin first, then /usr, where /usr/share/gearyard/content is found if
    // installed; in a build tree a content folder higher up is found the same way.
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      if (fs::exists(p / "content" / "catalogue", ec)) return p / "content";
      if (fs::exists(p / "share" / "gearyard" / "content", ec)) return p / "share" / "gearyard" / "content";
    }
  }
  return GEARYARD_CONTENT_DIR;
}

}  // namespace gy
