#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim_shell/platform/environment.h"

namespace sim_shell::cli {

// Exit statuses of kelvari-cli.
enum class ExitCode : int {
  Success = 0,
  // The board could not be read as a board, the edit batch was refused, or (test) a row
  // of the vectors does not hold.
  Refused = 1,
  // Bad arguments, an unreadable file, malformed edit objects, a toggle of a cell
  // without an input or clock port, or an output file that cannot be written.
  Usage = 2,
  // lesson run: the steps ran out before the lesson finished.
  Unfinished = 3,
};

// The command synopsis printed after a usage error.
std::string_view usage_text();

// Messages go to standard error as one line each, whatever the text they carry.
std::string one_line(std::string text);
// Everything `--help` prints: the synopsis, the edit object format and the exit statuses.
std::string_view help_text();

// Runs kelvari-cli with the arguments after the program name and returns the exit
// status. Reads standard input only for a "-" argument, and the environment through
// `env` (SOURCE_DATE_EPOCH for simulate's dump).
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
            const platform::EnvLookup& env);
// The same with the process environment.
int run_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace sim_shell::cli
