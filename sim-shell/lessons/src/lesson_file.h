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

// The whole text of a lesson's or the course's file, through the shell's bounded reader:
// a directory, a pipe or a file over `max_bytes` is an error rather than a wait.
sim_core::Expected<std::string, FileError> read_lesson_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace sim_shell::lessons
