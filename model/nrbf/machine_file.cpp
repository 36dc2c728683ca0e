/*
 * Moves machine records between disk and memory, turning each failure into an error that names a
 * path. Reading takes the bytes of a regular file of bounded size and hands them to the decoder.
 * Writing checks and encodes the record in memory before touching the disk, then fills a temporary
 * file and renames it over the target. A small guard closes the descriptor on early returns.
 */
#include "model/nrbf/machine_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace gy::nrbf {

namespace {

std::string describe(const std::filesystem::path& path, const char* what, int err) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(err);
}

class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    ~fd_guard() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Leaves -1 behind so that the destructor does not close the descriptor again; a second close
    // could hit another file opened since under the same number.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
    fd_guard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return error{describe(path, "cannot open", errno)};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return error{describe(path, "cannot read", errno)};
    // Opening a directory for reading can succeed, and st_size measures content only for regular
    // files.
    if (!S_ISREG(st.st_mode)) return error{"cannot read " + path.string() + ": not a regular file"};
    if (static_cast<std::uintmax_t>(st.st_size) > max_file_size)
        return error{"cannot read " + path.string() + ": file is larger than " + std::to_string(max_file_size) +
                     " bytes"};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return error{describe(path, "cannot read", errno)};
        }
        if (n == 0) break;  // the file shrank while we read it
        got += static_cast<std::size_t>(n);
    }
    // Drops the zero-filled tail after an early end: 100 bytes expected and 60 read leave 60.
    // Bytes appended after fstat are not read.
    bytes.resize(got);
    return bytes;
}

status write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // The process id and counter keep concurrent writers apart: the first save of a/car.rgm in
    // process 321 goes through a/.car.rgm.tmp-321-0.
    const std::filesystem::path temp =
        dir / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)));

    fd_guard fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) return error{describe(temp, "cannot create", errno)};
    // The error code arrives as a copy, so close and unlink cannot change what is reported.
    auto abandon = [&](const char* what, int err) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        return error{describe(path, what, err)};
    };
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + put, bytes.size() - put);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("cannot write", errno);
        }
        put += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return abandon("cannot flush", errno);
    // A write error may surface only at close, so the rename waits until close has succeeded.
    if (::close(fd.release()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return error{describe(path, "cannot close", err)};
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return error{describe(path, "cannot replace", err)};
    }
    // Make the rename itself durable.
    fd_guard dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dfd.get() >= 0) ::fsync(dfd.get());
    return success();
}

result<machine> read_machine_file(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return bytes.failure();
    auto m = read_machine(std::span<const std::uint8_t>(*bytes));
    if (!m) return error{path.string() + ": " + m.message()};
    return m;
}

status write_machine_file(const std::filesystem::path& path, const machine& m) {
    if (auto why = check_machine(m)) return error{"refusing to write " + path.string() + ": " + *why};
    const auto bytes = write_machine(m);
    return write_file_atomic(path, bytes);
}

}  // namespace gy::nrbf
