/*
 * Turns the program's arguments into one CommandLine or a problem text, and produces the texts and
 * lesson listing that the printing options need. Parsing first collects everything in a single
 * pass, stopping at the first bad argument, and only then settles which action wins. The listing
 * reads the course, then loads its lessons one by one, writing good ones to one stream and
 * failures to the other.
 */
#include "sim_shell/runtime/command_line.h"

#include <algorithm>

#include "sim_shell/lessons/course.h"
#include "sim_shell/lessons/lesson.h"

namespace sim_shell::runtime::command_line {
namespace {

using sim_core::Unexpected;

// Both spellings of the option are matched through this constant, and its length locates the value
// after "=".
constexpr std::string_view kLessonOption = "--lesson";

constexpr std::string_view kHelp = R"(Usage: kelvari [FILE | --lesson DIR_OR_NAME]
       kelvari --list-lessons | --help | --version

Kelvari is a sandbox for designing and simulating logic at the transistor level.
Without arguments it opens your own board, as you left it.

  FILE
      Open a board file: it replaces your board exactly as Import JSON does
      (undo and redo cleared, Interact mode, saved as your board). A file that
      cannot be read or is not a board changes nothing; the log says why.
      When Kelvari is already running, the board opens there.

Options:
  --lesson DIR_OR_NAME, --lesson=DIR_OR_NAME
      Start a lesson: DIR_OR_NAME is a lesson directory (lesson.json,
      lesson.txt and an optional board.json) or the name of a lesson of the
      course. When Kelvari is already running, the lesson opens there.
  --list-lessons
      Print the lessons of the course, name and title, one per line.
  -h, --help
      Print this text.
  --version
      Print the version.

A running Kelvari is controlled with kelvari-cli host (lesson, restore,
suspend, resume).

Exit status:
  0  success
  1  the lesson cannot be read, Kelvari is already running (without
     --lesson or FILE), the running Kelvari refused the lesson or board,
     or the program failed
  2  usage error
)";

// Options that end the program after printing.
struct Flags {
  bool help = false;
  bool version = false;
  bool list_lessons = false;
};

}  // namespace

// The loop only gathers flags and values; precedence is decided after it, so the order of valid
// options does not matter.
sim_core::Expected<CommandLine, std::string> parse_command_line(const std::vector<std::string>& args) {
  Flags flags;
  CommandLine parsed;
  // Returns the problem, or nothing once the value is stored. Repetition is tested before
  // emptiness, so "--lesson a --lesson=" reports the option as given twice.
  const auto take_lesson = [&](const std::string& value) -> std::optional<std::string> {
    if (parsed.lesson) return "--lesson is given twice";
    if (value.empty()) return "--lesson needs a lesson directory or name";
    parsed.lesson = value;
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> problem;
    if (arg == "--help" || arg == "-h") {
      flags.help = true;
    } else if (arg == "--version") {
      flags.version = true;
    } else if (arg == "--list-lessons") {
      flags.list_lessons = true;
    } else if (arg == kLessonOption) {
      // This must come before the increment below, which would otherwise index past the last
      // argument.
      if (i + 1 == args.size()) return Unexpected{std::string("--lesson needs a lesson directory or name")};
      // The next argument is taken whatever it looks like, so "--lesson --help" names a lesson
      // "--help" and prints no help.
      problem = take_lesson(args[++i]);
    } else if (arg.starts_with(std::string(kLessonOption) + "=")) {
      // The value starts at index 9, after the 8 characters of the option and the "="; later "="
      // signs stay in it, so "--lesson=a=b" gives "a=b".
      problem = take_lesson(arg.substr(kLessonOption.size() + 1));
    } else if (arg.starts_with("-")) {
      problem = "unknown option \"" + arg + "\"";
    } else if (parsed.board_file) {
      problem = "unexpected argument \"" + arg + "\" (only one board file can be opened)";
    } else {
      parsed.board_file = arg;
    }
    // Returning here, before help is considered, is why "--help --bogus" is still an error.
    if (problem) return Unexpected{*problem};
  }
  // Tested ahead of the exclusion check, so "--version -h" gives help; the fresh CommandLine drops
  // any lesson or board file already gathered.
  if (flags.help) return CommandLine{CommandLine::Action::Help, std::nullopt, std::nullopt};
  // Each kind counts once however often it was given: "--version --version" makes 1 and passes,
  // while "--version --list-lessons" makes 2 and fails.
  const int chosen = int{flags.version} + int{flags.list_lessons} + int{parsed.lesson.has_value()} +
                     int{parsed.board_file.has_value()};
  if (chosen > 1) {
    return Unexpected{std::string("a board file, --lesson, --list-lessons and --version cannot be combined")};
  }
  if (flags.version) return CommandLine{CommandLine::Action::Version, std::nullopt, std::nullopt};
  if (flags.list_lessons) return CommandLine{CommandLine::Action::ListLessons, std::nullopt, std::nullopt};
  // At most a lesson or a board file is set here, and the action still has its default, Run.
  return parsed;
}

std::string version_text() { return std::string("kelvari ") + KELVARI_VERSION; }

std::string_view help_text() { return kHelp; }

std::string usage_error_text(std::string_view problem) {
  return "kelvari: " + std::string(problem) + "\nTry 'kelvari --help' for more information.\n";
}

int list_lessons(const std::optional<std::filesystem::path>& course_directory, std::ostream& out, std::ostream& err,
                 const lessons::Progress& progress) {
  if (!course_directory) {
    err << "kelvari: the course cannot be found (the program's own path is unknown)\n";
    return 1;
  }
  auto names = lessons::read_course(*course_directory);
  if (!names) {
    err << "kelvari: " << names.error() << '\n';
    return 1;
  }
  // The widest name is found before anything is printed. It covers lessons that later fail to
  // load, and it keeps the unsigned subtraction in the padding from wrapping.
  size_t width = 0;
  for (const std::string& name : *names) width = std::max(width, name.size());
  int status = 0;
  for (const std::string& name : *names) {
    auto lesson = lessons::load_lesson(*course_directory / name);
    if (!lesson) {
      err << "kelvari: " << lesson.error() << '\n';
      status = 1;
      // The failure is remembered in the status, but the loop goes on to the next lesson.
      continue;
    }
    out << name << std::string(width - name.size() + 2, ' ') << lesson->title;
    if (progress.finished.contains(name)) out << "  [finished]";
    // Looked up independently of the finished mark, so a best design is printed whenever the
    // progress holds one under this name.
    if (const auto best = progress.best.find(name); best != progress.best.end()) {
      out << " best: " << best->second.transistors << " transistors, " << best->second.cells << " cells, "
          << best->second.ticks << " ticks";
    }
    out << '\n';
  }
  out.flush();
  return status;
}

}  // namespace sim_shell::runtime::command_line
