/*
 * Reads a file or the caller's stream under a byte limit, and words a failed read.
 */
#include "sim_shell/cli/read_input.h"

namespace sim_shell::cli {

sim_core::Expected<std::string, platform::FileReadError> read_input(const std::string& path, std::istream& in,
                                                                    std::size_t max_bytes) {
  // A file actually named "-" must be given as "./-".
  if (path == "-") return platform::read_bounded_stream(in, max_bytes);
  return platform::read_bounded_file(path, max_bytes);
}

std::string read_input_error_text(const std::string& path, const platform::FileReadError& error) {
  // Same "-" test as read_input, so the message names the source tried.
  return "cannot read " + (path == "-" ? std::string("standard input") : path) + ": " + error.reason;
}

}  // namespace sim_shell::cli
