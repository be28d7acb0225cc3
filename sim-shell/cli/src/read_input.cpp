#include "sim_shell/cli/read_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim_shell::cli {
namespace {

std::string cannot_read(const std::string& what, int error) {
  return "cannot read " + what + ": " + std::strerror(error);
}

}  // namespace

sim_core::Expected<std::string, std::string> read_input(const std::string& path, std::istream& in, size_t max_bytes) {
  if (path == "-") {
    std::string text;
    char buffer[1 << 16];
    while (text.size() < max_bytes && in) {
      in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, max_bytes - text.size())));
      text.append(buffer, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return sim_core::Unexpected{std::string("cannot read standard input: read error")};
    return text;
  }

  // C stdio rather than a stream: it leaves errno set, so the message can say why
  // (a directory opens fine and only fails on the first read).
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return sim_core::Unexpected{cannot_read(path, errno)};
  std::string text;
  char buffer[1 << 16];
  size_t got = 0;
  while (text.size() < max_bytes &&
         (got = std::fread(buffer, 1, std::min(sizeof buffer, max_bytes - text.size()), file)) > 0) {
    text.append(buffer, got);
  }
  const int read_error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (read_error != 0) return sim_core::Unexpected{cannot_read(path, read_error)};
  return text;
}

}  // namespace sim_shell::cli
