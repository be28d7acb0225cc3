#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sim_core/expected.h"

// A lesson on disk: a directory with lesson.json (title and whether the board starts
// running), lesson.txt (the script) and an optional board.json (an empty board when
// absent). Loading only reads and checks the files; compiling the script and reading the
// board is left to whoever starts the lesson.
namespace sim_shell::lessons {

inline constexpr std::string_view kLessonInfoFile = "lesson.json";
inline constexpr std::string_view kScriptFile = "lesson.txt";
inline constexpr std::string_view kBoardFile = "board.json";

// Each file is bounded so that a whole lesson, sent as one request to a running Kelvari,
// stays well inside the request limit.
inline constexpr std::size_t kMaxLessonInfoBytes = 65536;
inline constexpr std::size_t kMaxScriptBytes = 1048576;  // what the script compiler accepts
inline constexpr std::size_t kMaxBoardBytes = 1048576;
// A puzzle's vectors tables: NAME.vectors files beside the script, NAME made of letters,
// digits, "_" and "-". A few small ones are all a lesson needs.
inline constexpr std::string_view kVectorsSuffix = ".vectors";
inline constexpr std::size_t kMaxVectorsTables = 16;
inline constexpr std::size_t kMaxVectorsTableBytes = 65536;

struct LessonInfo {
  std::string title;
  bool start_running = false;
};

struct Lesson {
  std::string title;
  std::string board_text;
  std::string script_text;
  bool start_running = false;
  // The vectors tables by name (without ".vectors").
  std::map<std::string, std::string> tables{};
  // The lesson after this one, when this one is a lesson of a course (its directory
  // sits beside a course.json that lists it, and another follows it).
  std::optional<std::string> next_lesson{};
  // The lesson's name in that course, under which its progress is kept.
  std::optional<std::string> course_name{};
};

// lesson.json's text: an object with exactly "title" (a non-empty, one-line string) and
// "start_running" (true or false). The failure names the key at fault.
sim_core::Expected<LessonInfo, std::string> parse_lesson_info(std::string_view text);

// Reads the lesson in `directory`. The failure is one line naming the file at fault, e.g.
// "/path/lesson.json: \"title\" must be a non-empty string".
sim_core::Expected<Lesson, std::string> load_lesson(const std::filesystem::path& directory);

// The NAME.vectors tables of a lesson directory, by NAME; the failure names the file.
sim_core::Expected<std::map<std::string, std::string>, std::string> read_vectors_tables(
    const std::filesystem::path& directory);

}  // namespace sim_shell::lessons
