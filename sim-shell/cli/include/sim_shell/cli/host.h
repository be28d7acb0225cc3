#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim_shell/platform/environment.h"

namespace sim_shell::cli {

// `kelvari-cli host lesson DIR_OR_NAME | restore | suspend | resume`, with the arguments
// after "host": sends the request to the running Kelvari's control socket (found through
// `env`) and prints its answer. Lesson names are looked up in `course_directory`. Returns
// the exit status: 0 when the answer is "ok", 1 for any other answer, an unreadable
// lesson or no running Kelvari, 2 for a usage error.
int run_host(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const platform::EnvLookup& env,
             const std::optional<std::filesystem::path>& course_directory);

}  // namespace sim_shell::cli
