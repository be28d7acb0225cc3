/*
 * Wraps the POSIX file calls so that interrupted opens, reads, writes and syncs are repeated and
 * failures come back as an errno value or its text. The file copy is built from these wrappers: it
 * checks the source, truncates the target, moves the data in chunks, then syncs and closes. It
 * writes the target in place, so a copy that fails midway leaves a partial target.
 */
#include "sim_shell/platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace sim_shell::platform::posix {
namespace {

constexpr size_t kChunkBytes = 1 << 16;

ssize_t read_retrying(int fd, char* buffer, size_t size) {
  ssize_t got = -1;
  do {
    got = ::read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

int open_retrying(const std::filesystem::path& path, int flags, unsigned mode) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string error_text(int error) { return std::system_category().message(error); }

// A write may take only part of the data: if 60 of 100 bytes go out, the view shrinks to the other
// 40 for the next pass. Empty data succeeds without a write.
WriteResult write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return sim_core::Unexpected{error_text(errno)};
    }
    if (written == 0) return sim_core::Unexpected{std::string("failed to write whole buffer")};
    data.remove_prefix(static_cast<size_t>(written));
  }
  return std::monostate{};
}

int sync_fd(int fd) {
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
// belong to another file.
int close_fd(int fd) { return ::close(fd) == 0 ? 0 : errno; }

WriteResult copy_file_contents(const std::filesystem::path& from, const std::filesystem::path& to) {
  // O_NONBLOCK lets the open of a FIFO return at once, so the file type check below can refuse it.
  const int source = open_retrying(from, O_RDONLY | O_NONBLOCK);
  if (source < 0) return sim_core::Unexpected{error_text(errno)};
  struct stat info {};
  if (::fstat(source, &info) != 0) {
    const int error = errno;
    close_fd(source);
    return sim_core::Unexpected{error_text(error)};
  }
  if (!S_ISREG(info.st_mode)) {
    close_fd(source);
    return sim_core::Unexpected{std::string("the source path is not a regular file")};
  }
  // Opened only after the source has passed its checks, because O_TRUNC empties an existing
  // target.
  const int target = open_retrying(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (target < 0) {
    const int error = errno;
    close_fd(source);
    return sim_core::Unexpected{error_text(error)};
  }
  WriteResult result = std::monostate{};
  std::string buffer(kChunkBytes, '\0');
  for (;;) {
    const ssize_t got = read_retrying(source, buffer.data(), buffer.size());
    if (got < 0) {
      result = sim_core::Unexpected{error_text(errno)};
      break;
    }
    if (got == 0) break;
    result = write_all(target, std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (!result) break;
  }
  close_fd(source);
  // The first error wins: sync runs only after a complete copy, and a close error is reported only
  // if nothing failed before.
  if (result) {
    if (const int error = sync_fd(target); error != 0) result = sim_core::Unexpected{error_text(error)};
  }
  // A failed close of the copy can report a delayed write error.
  const int close_error = close_fd(target);
  if (result && close_error != 0) result = sim_core::Unexpected{error_text(close_error)};
  return result;
}

}  // namespace sim_shell::platform::posix
