/*
 * Reads a regular file into a string under a byte limit and turns each failure into a message that
 * starts with the path. The file is opened first and then examined through its descriptor, so the
 * type and size checks concern the same file that the loop reads. The size is judged twice: from
 * fstat before reading, and from the bytes actually received.
 */
#include "bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim_shell::lessons {
namespace {

sim_core::Unexpected<FileError> failure(const std::filesystem::path& path, const std::string& reason,
                                        bool missing = false) {
  return sim_core::Unexpected{FileError{missing, path.string() + ": " + reason}};
}

std::string too_large(std::size_t max_bytes) { return "too large (at most " + std::to_string(max_bytes) + " bytes)"; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would make two destructors close the same descriptor number.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

sim_core::Expected<std::string, FileError> read_bounded_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Non-blocking so that a named pipe in place of a lesson file cannot stall the open.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    return failure(path, std::string("cannot read: ") + std::strerror(error), error == ENOENT);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return failure(path, std::string("cannot read: ") + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return failure(path, "not a regular file");
  if (static_cast<std::size_t>(status.st_size) > max_bytes) return failure(path, too_large(max_bytes));

  std::string text;
  char buffer[1 << 16];
  // One byte more than allowed tells a file that grew since fstat.
  while (text.size() <= max_bytes) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure(path, std::string("cannot read: ") + std::strerror(errno));
    }
    // A file of exactly max_bytes passes the loop condition once more and ends here, on a read of
    // zero bytes.
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > max_bytes) return failure(path, too_large(max_bytes));
  return text;
}

}  // namespace sim_shell::lessons
