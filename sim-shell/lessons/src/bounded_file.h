#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "sim_core/expected.h"

namespace sim_shell::lessons {

struct FileError {
  // The file does not exist (a lesson's board may be absent).
  bool missing = false;
  // "PATH: reason", one line.
  std::string message;
};

// The whole text of a regular file of at most `max_bytes`. Anything else (a directory, a
// pipe, a larger file) is an error rather than a wait or a partial read.
sim_core::Expected<std::string, FileError> read_bounded_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace sim_shell::lessons
