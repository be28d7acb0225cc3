#pragma once

#include <cstddef>
#include <filesystem>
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

struct LessonInfo {
  std::string title;
  bool start_running = false;
};

struct Lesson {
  std::string title;
  std::string board_text;
  std::string script_text;
  bool start_running = false;
};

// lesson.json's text: an object with exactly "title" (a non-empty, one-line string) and
// "start_running" (true or false). The failure names the key at fault.
sim_core::Expected<LessonInfo, std::string> parse_lesson_info(std::string_view text);

// Reads the lesson in `directory`. The failure is one line naming the file at fault, e.g.
// "/path/lesson.json: \"title\" must be a non-empty string".
sim_core::Expected<Lesson, std::string> load_lesson(const std::filesystem::path& directory);

}  // namespace sim_shell::lessons
