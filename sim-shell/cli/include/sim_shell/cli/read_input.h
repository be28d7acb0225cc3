#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include "sim_core/expected.h"
#include "sim_shell/platform/bounded_file.h"

namespace sim_shell::cli {

// The whole text of a file, or of `in` when the path is "-", through the shell's bounded
// reader: at most `max_bytes` (a board file's limit unless told), a regular file only.
sim_core::Expected<std::string, platform::FileReadError> read_input(
    const std::string& path, std::istream& in, std::size_t max_bytes = platform::kMaxBoardFileBytes);

// The message shown to the user: "cannot read PATH: reason" ("standard input" for "-").
std::string read_input_error_text(const std::string& path, const platform::FileReadError& error);

}  // namespace sim_shell::cli
