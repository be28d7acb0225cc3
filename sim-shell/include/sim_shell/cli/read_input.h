#pragma once

#include <istream>
#include <string>

#include "sim_core/expected.h"

namespace sim_shell::cli {

// The whole text of a file, or of `in` when the path is "-". The failure is the message
// shown to the user: "cannot read PATH: reason".
sim_core::Expected<std::string, std::string> read_input(const std::string& path, std::istream& in);

}  // namespace sim_shell::cli
