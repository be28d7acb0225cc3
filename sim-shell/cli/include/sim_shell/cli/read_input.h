#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include "sim_core/expected.h"

namespace sim_shell::cli {

// The whole text of a file, or of `in` when the path is "-", but no more than `max_bytes`
// (a caller with a size limit passes one more than it accepts and sees the overflow). The
// failure is the message shown to the user: "cannot read PATH: reason".
sim_core::Expected<std::string, std::string> read_input(const std::string& path, std::istream& in,
                                                        size_t max_bytes = SIZE_MAX);

}  // namespace sim_shell::cli
