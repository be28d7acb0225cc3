#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "sim_shell/platform/environment.h"

namespace sim_shell::cli {

// kelvari-cli synth DESIGN.v... [--top MODULE] [--timeout S] [layout options] [-o BOARD].
int run_synth(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const platform::EnvLookup& env);

}  // namespace sim_shell::cli
