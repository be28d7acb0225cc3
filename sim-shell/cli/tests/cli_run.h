#pragma once

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim_shell/cli/cli.h"

// kelvari-cli run inside the test process, with its exit status and what it printed.
namespace sim_shell::testing {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool on `args` with `input` as standard input. `env` stands for the process
// environment when given; without it the tool reads the real one.
inline CliRun run_cli_captured(const std::vector<std::string>& args, const std::string& input = "",
                               const std::map<std::string, std::string>* env = nullptr) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  CliRun result;
  if (env) {
    result.status = cli::run_cli(args, in, out, err, [env](std::string_view name) -> std::optional<std::string> {
      const auto found = env->find(std::string(name));
      if (found == env->end()) return std::nullopt;
      return found->second;
    });
  } else {
    result.status = cli::run_cli(args, in, out, err);
  }
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace sim_shell::testing
