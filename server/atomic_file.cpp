/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target, so
 * readers see the old content or the new, never a mixture. Failures before the rename remove the
 * temporary file and throw with the system's reason. Reading back is bounded by a size the caller
 * gives.
 */
#include "server/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace gearyard::db {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file, int err) {
  throw std::runtime_error(what + " " + file.string() + ": " + std::strerror(err));
}

}  // namespace

void write_file_atomic(const std::filesystem::path& file, std::string_view data, mode_t mode) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
  // mkstemp overwrites the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) fail("cannot create a temporary file for", file, errno);
  const std::string temp(name.data());
  const auto abandon = [&](const char* what) {
    // Saved first, because close and unlink may change errno.
    const int err = errno;
    close(fd);
    unlink(temp.c_str());
    fail(what, file, err);
  };
  if (fchmod(fd, mode) != 0) abandon("cannot set the mode of");
  std::size_t done = 0;
  // write may accept only part of the data, so the loop resumes at the first unwritten byte and
  // retries after a signal.
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on
  // incomplete content.
  if (fsync(fd) != 0) abandon("cannot flush");
  if (close(fd) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    fail("cannot write", file, err);
  }
  if (rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    fail("cannot replace", file, err);
  }
  // Makes the rename itself durable; the new file is already in place, so failures here are not
  // reported.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

std::string read_file(const std::filesystem::path& file, std::size_t max_bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
  std::string data;
  char buf[65536];
  // The last short block makes read fail but still has a count: 70000 bytes arrive as 65536 and
  // then 4464.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<std::size_t>(in.gcount()));
    if (data.size() > max_bytes) {
      throw std::runtime_error(file.string() + " is larger than " + std::to_string(max_bytes) +
                               " bytes");
    }
  }
  if (in.bad()) throw std::runtime_error("cannot read " + file.string());
  return data;
}

}  // namespace gearyard::db
