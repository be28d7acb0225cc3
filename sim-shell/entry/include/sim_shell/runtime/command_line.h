#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sim_core/expected.h"
#include "sim_shell/lessons/progress.h"

// The kelvari program's command line. Without arguments it opens the user's board; a board
// file argument is imported as Import JSON imports it; the options start a lesson or print
// something and exit.
namespace sim_shell::runtime::command_line {

// Exit status of a command line the program does not understand.
inline constexpr int kUsageExitStatus = 2;

struct CommandLine {
  enum class Action : uint8_t { Run = 0, Help = 1, Version = 2, ListLessons = 3 };
  Action action = Action::Run;
  // Run: the --lesson argument, a lesson directory or the name of a lesson of the course.
  std::optional<std::string> lesson;
  // Run: the board file to open, as given.
  std::optional<std::string> board_file;

  bool operator==(const CommandLine&) const = default;
};

// The arguments after the program name: options and at most one board file (any argument
// that does not start with "-"). --help (or -h) wins over everything else that is valid;
// --version, --list-lessons, --lesson and a board file exclude one another. The failure is
// the problem, for "kelvari: <problem>".
sim_core::Expected<CommandLine, std::string> parse_command_line(const std::vector<std::string>& args);

// "kelvari 0.1.0".
std::string version_text();
// What --help prints.
std::string_view help_text();
// The two lines after a usage error's own line.
std::string usage_error_text(std::string_view problem);

// --list-lessons: each lesson of the course as its name and title, one per line, in the
// course's order. A lesson that cannot be read is reported on `err` and the others are
// still listed. Returns the exit status: 0, or 1 when the course or a lesson is unreadable.
// Marks the lessons `progress` holds as finished, with a puzzle's best design.
int list_lessons(const std::optional<std::filesystem::path>& course_directory, std::ostream& out, std::ostream& err,
                 const lessons::Progress& progress = {});

}  // namespace sim_shell::runtime::command_line
