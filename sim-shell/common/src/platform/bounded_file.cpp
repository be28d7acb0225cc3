/*
 * Reads a file or a stream into a string under a byte limit, and checks text for strict UTF-8. The
 * text variant reads the bytes first and then walks them one sequence at a time. Failures are
 * built by the small helpers at the top, which record the limit along with the kind and the
 * reason.
 */
#include "sim_shell/platform/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim_shell::platform {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

sim_core::Unexpected<FileReadError> failure(FileReadError::Kind kind, std::string reason, std::size_t max_bytes,
                                            std::optional<uint64_t> size = std::nullopt) {
  return sim_core::Unexpected{FileReadError{kind, std::move(reason), size, max_bytes}};
}

// Only ENOENT counts as Missing. A path that runs through a regular file gives ENOTDIR and is
// Failed.
sim_core::Unexpected<FileReadError> system_failure(int error, std::size_t max_bytes) {
  return failure(error == ENOENT ? FileReadError::Kind::Missing : FileReadError::Kind::Failed, std::strerror(error),
                 max_bytes);
}

// With a limit of 10 and a size of 11 the reason reads "too large (11 bytes, at most 10 bytes)";
// without a size it says "more than that" instead.
sim_core::Unexpected<FileReadError> too_large(std::size_t max_bytes, std::optional<uint64_t> size) {
  std::string reason = "too large (";
  reason += size ? std::to_string(*size) + " bytes, " : std::string("more than that: ");
  reason += "at most " + std::to_string(max_bytes) + " bytes)";
  return failure(FileReadError::Kind::TooLarge, std::move(reason), max_bytes, size);
}

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string FileReadError::message(const std::filesystem::path& path) const { return path.string() + ": " + reason; }

sim_core::Expected<std::string, FileReadError> read_bounded_file(const std::filesystem::path& path,
                                                                 std::size_t max_bytes) {
  // Non-blocking: opening a named pipe for reading would otherwise wait for a writer.
  int fd = -1;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  const Descriptor file(fd);
  if (file.get() < 0) return system_failure(errno, max_bytes);
  struct stat status {};
  // Asks about the opened descriptor, not the path, so the answer holds for the file being read
  // even if the path is replaced meanwhile.
  if (::fstat(file.get(), &status) != 0) return system_failure(errno, max_bytes);
  // Comes before the size test, since st_size does not tell how much a pipe or a device would
  // deliver.
  if (!S_ISREG(status.st_mode)) return failure(FileReadError::Kind::NotRegular, "not a regular file", max_bytes);
  const auto size = static_cast<uint64_t>(status.st_size);
  if (size > max_bytes) return too_large(max_bytes, size);

  std::string text;
  // One allocation of the final size: a growing buffer would leave twice the file's size
  // of freed heap behind.
  text.reserve(static_cast<std::size_t>(size));
  char buffer[kChunkBytes];
  // One byte more than allowed tells a file that grew since fstat.
  while (text.size() <= max_bytes) {
    // With a limit of 10 and a 10-byte file, the first read asks for 11 bytes and gets 10, the
    // second asks for 1 and gets the end of the file. The loop condition keeps the request at 1 or
    // more.
    const ssize_t got = ::read(file.get(), buffer, std::min(sizeof buffer, max_bytes + 1 - text.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno, max_bytes);
    }
    // A file that shrank since fstat simply ends earlier and is returned as it is.
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > max_bytes) return too_large(max_bytes, std::nullopt);
  return text;
}

sim_core::Expected<std::string, FileReadError> read_bounded_text_file(const std::filesystem::path& path,
                                                                      std::size_t max_bytes) {
  auto text = read_bounded_file(path, max_bytes);
  if (text && !is_utf8(*text)) return failure(FileReadError::Kind::NotText, "not UTF-8 text", max_bytes);
  return text;
}

sim_core::Expected<std::string, FileReadError> read_bounded_stream(std::istream& in, std::size_t max_bytes) {
  std::string text;
  char buffer[kChunkBytes];
  while (text.size() <= max_bytes && in) {
    in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, max_bytes + 1 - text.size())));
    // The last read usually comes up short and sets the fail bit, yet its bytes are in the buffer;
    // gcount tells how many, so they are kept before the loop tests the stream.
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return failure(FileReadError::Kind::Failed, "read error", max_bytes);
  if (text.size() > max_bytes) return too_large(max_bytes, std::nullopt);
  return text;
}

// `at` must lie inside the text, because the lead byte is read without a check.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Range of the second byte, narrowed below for four leads: E0 and F0 would otherwise allow
  // overlong forms, ED surrogates and F4 values above U+10FFFF. ED A0 80 fails because A0 is above
  // 9F.
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed: a final C3 needs 2 bytes and has 1.
  if (text.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

bool is_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace sim_shell::platform
