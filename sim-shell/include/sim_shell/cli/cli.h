#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sim_shell::cli {

// Exit statuses of kelvari-cli.
enum class ExitCode : int {
  Success = 0,
  // The board could not be read as a board, or the edit batch was refused.
  Refused = 1,
  // Bad arguments, an unreadable file or malformed edit objects.
  Usage = 2,
};

// The command synopsis printed after a usage error.
std::string_view usage_text();
// Everything `--help` prints: the synopsis, the edit object format and the exit statuses.
std::string_view help_text();

// Runs kelvari-cli with the arguments after the program name and returns the exit
// status. Reads standard input only for a "-" argument.
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace sim_shell::cli
